// Webhooks against a real receiver: Node's standardwebhooks package verifies every
// delivery, across failures, restarts and a kill of the program while it delivers.
#include "WebhookReceiver.h"

#include "../app/CoreTestSupport.h"
#include "../device/BoxSim.h"
#include "../store/StoreTestSupport.h"
#include "app/AppCore.h"
#include "store/LocalDatabase.h"
#include "webhooks/WebhookService.h"
#include "webhooks/WebhookSignature.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <numeric>
#include <set>

namespace tamberlink {
namespace {

using namespace std::chrono_literals;
using test::Delivery;
using test::WebhookReceiver;

// The event ids of the deliveries, in the order they arrived.
std::vector<int> EventIds(const std::vector<Delivery>& deliveries) {
    std::vector<int> ids;
    for (const Delivery& delivery : deliveries) {
        ids.push_back(delivery.body.value(QStringLiteral("id")).toInt());
    }
    return ids;
}

// Every delivery of one event bears one webhook-id, and no other event's.
void ExpectOneIdPerEvent(const std::vector<Delivery>& deliveries) {
    std::map<int, QString> idOfEvent;
    std::set<QString> ids;
    for (const Delivery& delivery : deliveries) {
        const int event = delivery.body.value(QStringLiteral("id")).toInt();
        const auto [it, first] = idOfEvent.emplace(event, delivery.id);
        if (first) {
            EXPECT_TRUE(ids.insert(delivery.id).second) << delivery.id.toStdString();
        } else {
            EXPECT_EQ(it->second, delivery.id) << "event " << event;
        }
    }
}

// The order in which events first arrived, and each one's arrivals.
std::vector<int> FirstArrivals(const std::vector<Delivery>& deliveries) {
    std::vector<int> order;
    std::set<int> seen;
    for (int id : EventIds(deliveries)) {
        if (seen.insert(id).second) {
            order.push_back(id);
        }
    }
    return order;
}

class WebhookServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = folder_.filePath(QStringLiteral("Tamberlink.db"));
        ASSERT_TRUE(QFile::copy(test::BuiltDataFile("Tamberlink.db"), path_));
        QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner);
        ASSERT_TRUE(database_.Open(path_));
        ASSERT_TRUE(database_.RunMigrations());
        options_.retryDelays.assign(7, 150ms);
        options_.timeout = 1500ms;
    }
    void StartService() {
        service_ = std::make_unique<WebhookService>(
            database_,
            [this](const QString& text) {
                std::lock_guard lock(mutex_);
                notices_ << text;
            },
            options_);
        next_ = service_->Start() + 1;
    }
    void Record(int count, const QString& type = QStringLiteral("ended")) {
        for (int i = 0; i < count; ++i, ++next_) {
            service_->Record({next_, qint64(std::time(nullptr)), type,
                              QStringLiteral("{\"time\":\"now\",\"n\":%1}").arg(next_)});
        }
    }
    QStringList Notices() {
        std::lock_guard lock(mutex_);
        return notices_;
    }

    int argc_ = 1;
    char arg0_[8] = "test";
    char* argv_[1] = {arg0_};
    QCoreApplication app_{argc_, argv_};
    QTemporaryDir folder_;
    QString path_;
    LocalDatabase database_;
    WebhookService::Options options_;
    std::unique_ptr<WebhookService> service_;
    qint64 next_ = 0;
    std::mutex mutex_;
    QStringList notices_;
};

TEST_F(WebhookServiceTest, AReceiverDownGetsEveryEventOnceBackInOrderUnderTheSameIds) {
    WebhookReceiver receiver;
    options_.pauseAfter = 2500ms;
    StartService();
    const WebhookService::Added added =
        service_->AddEndpoint(receiver.Url(QStringLiteral("/hook")), {QStringLiteral("ended")});
    ASSERT_EQ(added.error, QString());
    ASSERT_TRUE(added.secret.startsWith(QStringLiteral("whsec_")));
    receiver.Secret(QStringLiteral("*"), added.secret);

    // Down in every way a receiver can be: failing, hanging up, never answering.
    receiver.Answer(QStringLiteral("500"));
    Record(3);
    Record(1, QStringLiteral("incoming")); // not wanted
    ASSERT_TRUE(receiver.WaitForDeliveries(3));
    receiver.Answer(QStringLiteral("close"));
    ASSERT_TRUE(receiver.WaitForDeliveries(5));
    receiver.Answer(QStringLiteral("timeout"));
    ASSERT_TRUE(receiver.WaitForDeliveries(6));
    // Only the first event is tried while it fails: the others wait behind it.
    for (const Delivery& delivery : receiver.Deliveries()) {
        EXPECT_EQ(delivery.body.value(QStringLiteral("id")).toInt(), next_ - 4);
    }
    const std::vector<WebhookDeliveryRecord> failing = service_->DeliveryLog(added.id);
    ASSERT_EQ(failing.size(), 3u);
    EXPECT_EQ(failing.back().state, DeliveryState::Queued);
    EXPECT_GE(failing.back().attempts, 3);

    // Failing long enough pauses it, with a notice.
    ASSERT_TRUE(receiver.Wait([&] { return service_->Endpoints().front().paused; }, 10000));
    EXPECT_TRUE(Notices().join(u'\n').contains(QStringLiteral("已暂停")));

    // A restart loses nothing; the pause holds until the user resumes.
    service_.reset();
    receiver.Answer(QStringLiteral("200"));
    StartService();
    ASSERT_TRUE(service_->Endpoints().front().paused);
    EXPECT_EQ(service_->Endpoints().front().queued, 3);
    Record(2);
    const std::size_t before = receiver.Deliveries().size();
    ASSERT_TRUE(service_->Resume(added.id));
    ASSERT_TRUE(receiver.Wait([&] { return service_->QueuedDeliveries() == 0; }));
    receiver.WaitForDeliveries(before + 5);

    const std::vector<Delivery> deliveries = receiver.Deliveries();
    for (const Delivery& delivery : deliveries) {
        EXPECT_TRUE(delivery.verified) << delivery.error.toStdString();
        EXPECT_EQ(delivery.path, QStringLiteral("/hook"));
        EXPECT_EQ(delivery.body.value(QStringLiteral("type")).toString(), QStringLiteral("ended"));
    }
    const int first = int(next_) - 6;
    EXPECT_EQ(FirstArrivals(deliveries),
              (std::vector<int>{first, first + 1, first + 2, first + 4, first + 5}));
    ExpectOneIdPerEvent(deliveries);
    // Once back, each event came once.
    const std::vector<int> ids = EventIds(deliveries);
    EXPECT_EQ(std::vector<int>(ids.end() - 4, ids.end()),
              (std::vector<int>{first + 1, first + 2, first + 4, first + 5}));

    const std::vector<WebhookDeliveryRecord> log = service_->DeliveryLog(added.id);
    ASSERT_EQ(log.size(), 5u);
    for (const WebhookDeliveryRecord& record : log) {
        EXPECT_EQ(record.state, DeliveryState::Delivered);
        EXPECT_EQ(record.status, 200);
        EXPECT_EQ(record.reply, QStringLiteral("ok"));
    }
    EXPECT_GE(log.back().attempts, 4);

    // A redelivery comes under the delivery's own webhook-id.
    ASSERT_TRUE(service_->Redeliver(log.front().id));
    ASSERT_TRUE(receiver.WaitForDeliveries(deliveries.size() + 1));
    EXPECT_EQ(receiver.Deliveries().back().id, log.front().messageId);
    EXPECT_TRUE(receiver.Deliveries().back().verified);
}

TEST_F(WebhookServiceTest, BadEndpointsSecretsAndRepliesGetClearErrors) {
    WebhookReceiver receiver;
    options_.retryDelays.clear(); // one attempt each, to read its outcome
    options_.resolve = {"hooks.test:" + std::to_string(receiver.Port()) + ":192.0.2.1",
                        "loop.test:" + std::to_string(receiver.Port()) + ":127.0.0.1"};
    StartService();

    const std::pair<QString, QString> refused[] = {
        {QStringLiteral("https://user:hunter2@example.com/hook"), QStringLiteral("用户名或密码")},
        {QStringLiteral("http://192.0.2.1/hook"), QStringLiteral("http只能用于本机地址")},
        {QStringLiteral("ftp://127.0.0.1/hook"), QStringLiteral("只支持https")},
        {QStringLiteral("not a url"), QStringLiteral("不是有效的网址")},
    };
    for (const auto& [url, error] : refused) {
        const WebhookService::Added added = service_->AddEndpoint(url, {});
        EXPECT_EQ(added.id, 0);
        EXPECT_TRUE(added.error.contains(error)) << added.error.toStdString();
        EXPECT_FALSE(added.error.contains(QStringLiteral("hunter2")));
    }
    EXPECT_FALSE(
        service_->AddEndpoint(receiver.Url(QStringLiteral("/")), {"ringing"}).error.isEmpty());

    // A name that leads off this computer is refused as the connection opens.
    const int away =
        service_->AddEndpoint(QStringLiteral("http://hooks.test:%1/x").arg(receiver.Port()), {}).id;
    ASSERT_GT(away, 0);
    const WebhookService::Added hook =
        service_->AddEndpoint(QStringLiteral("http://loop.test:%1/hook").arg(receiver.Port()), {});
    ASSERT_GT(hook.id, 0);
    EXPECT_NE(service_->SetSecret(hook.id, QStringLiteral("whsec_not*base64!")), QString());
    EXPECT_NE(service_->SetSecret(hook.id, QStringLiteral("whsec_c2hvcnQ=")), QString());
    const QString secret = service_->NewSecret(hook.id);
    ASSERT_NE(secret, hook.secret);
    receiver.Secret(QStringLiteral("*"), secret);

    // Each answer a receiver should not give, then a good one.
    const std::pair<const char*, const char*> answers[] = {
        {"redirect", "redirect not followed"},
        {"huge", ""},
        {"partial", "connection closed mid-reply"},
        {"timeout", "no reply within 1500 ms"},
        {"200", ""},
    };
    std::size_t count = 0;
    for (const auto& [answer, error] : answers) {
        receiver.Answer(QString::fromLatin1(answer));
        Record(1);
        ASSERT_TRUE(receiver.WaitForDeliveries(++count)) << answer;
        ASSERT_TRUE(receiver.Wait([&] { return service_->QueuedDeliveries() == 0; })) << answer;
        const WebhookDeliveryRecord last = service_->DeliveryLog(hook.id, 1).front();
        EXPECT_TRUE(last.reply.startsWith(QString::fromLatin1(error))) << last.reply.toStdString();
        const bool good = std::string_view(answer) == "200" || std::string_view(answer) == "huge";
        EXPECT_EQ(last.state, good ? DeliveryState::Delivered : DeliveryState::Failed) << answer;
        EXPECT_LE(last.reply.size(), 200);
    }
    for (const Delivery& delivery : receiver.Deliveries()) {
        EXPECT_TRUE(delivery.verified) << delivery.error.toStdString();
    }
    const std::vector<WebhookDeliveryRecord> refusedLog = service_->DeliveryLog(away);
    ASSERT_EQ(refusedLog.size(), std::size(answers));
    EXPECT_TRUE(refusedLog.front().reply.startsWith(QStringLiteral("refused")))
        << refusedLog.front().reply.toStdString();

    // A hundred webhooks, each with its own secret: one event reaches each, verified.
    std::map<QString, QString> secrets;
    while (service_->Endpoints().size() < std::size_t(WebhookService::kMaxEndpoints)) {
        const QString path = QStringLiteral("/many/%1").arg(secrets.size());
        const WebhookService::Added added = service_->AddEndpoint(receiver.Url(path), {"dialled"});
        ASSERT_GT(added.id, 0) << added.error.toStdString();
        receiver.Secret(path, added.secret);
        secrets[path] = added.secret;
    }
    EXPECT_FALSE(
        service_->AddEndpoint(receiver.Url(QStringLiteral("/one-too-many")), {}).error.isEmpty());
    receiver.Answer(QStringLiteral("200"));
    const std::size_t before = receiver.Deliveries().size();
    Record(1, QStringLiteral("dialled"));
    ASSERT_TRUE(receiver.WaitForDeliveries(before + secrets.size() + 1));
    std::set<QString> reached;
    const std::vector<Delivery> deliveries = receiver.Deliveries();
    for (std::size_t i = before; i < deliveries.size(); ++i) {
        const Delivery& delivery = deliveries[i];
        EXPECT_TRUE(delivery.verified) << delivery.path.toStdString();
        reached.insert(delivery.path);
    }
    EXPECT_EQ(reached.size(), secrets.size() + 1);
}

TEST_F(WebhookServiceTest, AClockSetBackDelaysNoAttemptBeyondTheLongestRetryDelay) {
    WebhookReceiver receiver;
    options_.retryDelays = {300ms};
    StartService();
    const WebhookService::Added added =
        service_->AddEndpoint(receiver.Url(QStringLiteral("/hook")), {});
    receiver.Secret(QStringLiteral("*"), added.secret);
    receiver.Answer(QStringLiteral("500"));
    Record(1);
    ASSERT_TRUE(receiver.WaitForDeliveries(1));
    service_.reset();
    // As a clock set back by years finds them: the retry and the first failure far ahead.
    test::RawDb(path_).Exec("update table_webhook_delivery set next_at=4102444800; update "
                            "table_webhook_endpoint set failing_since=4102444800");
    receiver.Answer(QStringLiteral("200"));
    StartService();
    ASSERT_TRUE(receiver.WaitForDeliveries(2, 5000));
    ASSERT_TRUE(receiver.Wait([&] { return service_->QueuedDeliveries() == 0; }));
    EXPECT_EQ(service_->DeliveryLog(added.id).front().state, DeliveryState::Delivered);
    EXPECT_FALSE(service_->Endpoints().front().paused);
    EXPECT_EQ(service_->Endpoints().front().failingSince, 0);
    EXPECT_TRUE(receiver.Deliveries().back().verified);
}

TEST(ProgramKill, AKillDuringDeliveriesLosesNoneAndRepeatsOnlyUnderTheSameId) {
    int argc = 1;
    char arg0[8] = "test";
    char* argv[1] = {arg0};
    QCoreApplication app(argc, argv);
    WebhookReceiver receiver;
    const QString secret = webhook::NewSecret();
    receiver.Secret(QStringLiteral("*"), secret);
    receiver.Answer(QStringLiteral("slow"));
    constexpr int kEvents = 300;

    // The program's database, with a webhook and its deliveries queued while it was paused.
    QTemporaryDir home;
    const QString folder = home.filePath(QStringLiteral("Documents/Tamberlink/Data"));
    const QString path = folder + QStringLiteral("/Tamberlink.db");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::copy(test::BuiltDataFile("Tamberlink.db"), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    {
        LocalDatabase database;
        ASSERT_TRUE(database.Open(path));
        ASSERT_TRUE(database.RunMigrations());
        WebhookService service(database, nullptr);
        const qint64 newest = service.Start();
        const int id = service.AddEndpoint(receiver.Url(QStringLiteral("/hook")), {}).id;
        ASSERT_EQ(service.SetSecret(id, secret), QString());
        ASSERT_TRUE(service.Pause(id));
        for (int i = 1; i <= kEvents; ++i) {
            service.Record({newest + i, qint64(std::time(nullptr)), QStringLiteral("ended"),
                            QStringLiteral("{\"time\":\"now\"}")});
        }
        service.Stop();
        database.Close();
        test::RawDb(path).Exec("update table_webhook_endpoint set paused=0");
    }

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    environment.insert(QStringLiteral("TMPDIR"), home.path());
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(TAMBERLINK_BIN_DIR "/tamberlink"), {});
    ASSERT_TRUE(program.waitForStarted(30000));
    // Killed while the deliveries go out.
    ASSERT_TRUE(receiver.WaitForDeliveries(20));
    program.kill();
    program.waitForFinished();
    EXPECT_LT(receiver.Deliveries().size(), std::size_t(kEvents));

    program.start(QStringLiteral(TAMBERLINK_BIN_DIR "/tamberlink"), {});
    ASSERT_TRUE(program.waitForStarted(30000));
    ASSERT_TRUE(
        receiver.Wait([&] { return FirstArrivals(receiver.Deliveries()).size() >= kEvents; }));
    ::kill(pid_t(program.processId()), SIGTERM);
    program.waitForFinished(30000);

    const std::vector<Delivery> deliveries = receiver.Deliveries();
    std::vector<int> expected(kEvents);
    std::iota(expected.begin(), expected.end(), 1);
    EXPECT_EQ(FirstArrivals(deliveries), expected);
    ExpectOneIdPerEvent(deliveries);
    // Only a post under way at the kill may come again.
    EXPECT_LE(deliveries.size(), std::size_t(kEvents) + 1);
    for (const Delivery& delivery : deliveries) {
        EXPECT_TRUE(delivery.verified) << delivery.error.toStdString();
    }
}

} // namespace
} // namespace tamberlink
