// The webhooks' settings window, opened from the main menu, driving the core's service.
#include "../UiTestSupport.h"

#include "ui/settings/CSettingWebhooks.h"
#include "ui/settings/WebhookListModel.h"
#include "ui/shell/CMainWndUI.h"

#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tamberlink;
using tamberlink::test::ButtonWithText;

namespace {

TEST(WebhooksWindow, AddsPausesRekeysShowsTheLogRedeliversAndRemoves) {
    test::App();
    QTemporaryDir home;
    AppConfig config;
    config.documentsFolder = home.path();
    config.dataFolder = QStringLiteral(TAMBERLINK_BIN_DIR "/Data");
    config.localApiPort = 0;
    config.cloudBaseUrl = QStringLiteral("http://127.0.0.1:9/");
    config.webhooks.retryDelays.clear(); // a failed post is final at once
    auto core = std::make_unique<AppCore>(config);
    auto window = std::make_unique<CMainWndUI>(*core);
    window->Start();

    ASSERT_TRUE(test::ClickMenuItem(*window, QStringLiteral("menu_webhooks")));
    CSettingWebhooks* dialog = test::Opened<CSettingWebhooks>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    const WebhookListModel& model = dialog->Model();
    EXPECT_EQ(model.EntryCount(), 0);

    auto* url = test::Control<QLineEdit>(dialog, QStringLiteral("EditWebhookUrl"));
    const auto add = [&](const QString& text) {
        url->clear();
        QTest::keyClicks(url, text);
        QTest::mouseClick(ButtonWithText(dialog, QStringLiteral("添加")), Qt::LeftButton);
    };
    // A URL with a password is refused, and the password is not shown back.
    add(QStringLiteral("https://me:s3cret@hooks.example/in"));
    EXPECT_TRUE(dialog->Message().contains(QStringLiteral("用户名或密码")));
    EXPECT_FALSE(dialog->Message().contains(QStringLiteral("s3cret")));
    EXPECT_TRUE(core->Webhooks().Endpoints().empty());

    // Nothing listens on port 9: every post fails.
    add(QStringLiteral("http://127.0.0.1:9/hook"));
    ASSERT_TRUE(dialog->Message().contains(QStringLiteral("whsec_")));
    const QString secret = dialog->Message().mid(dialog->Message().indexOf(u'w'));
    ASSERT_EQ(model.EntryCount(), 1);
    EXPECT_EQ(model.Entry(0)->url, QStringLiteral("http://127.0.0.1:9/hook"));
    const int id = model.Entry(0)->id;

    QListView* list = dialog->List();
    const QRect row = list->visualRect(model.index(0));
    QTest::mouseMove(list->viewport(), row.topLeft() + QPoint(40, 12));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.topLeft() + QPoint(40, 12));
    ASSERT_TRUE(model.IsChecked(0));
    QTest::mouseClick(ButtonWithText(dialog, QStringLiteral("暂停")), Qt::LeftButton);
    EXPECT_TRUE(core->Webhooks().Endpoints().front().paused);
    EXPECT_TRUE(model.data(model.index(0)).toString().contains(QStringLiteral("已暂停")));
    QTest::mouseClick(ButtonWithText(dialog, QStringLiteral("恢复")), Qt::LeftButton);
    EXPECT_FALSE(core->Webhooks().Endpoints().front().paused);
    ASSERT_TRUE(model.IsChecked(0));

    QTest::mouseClick(ButtonWithText(dialog, QStringLiteral("新密钥")), Qt::LeftButton);
    EXPECT_TRUE(dialog->Message().contains(QStringLiteral("whsec_")));
    EXPECT_FALSE(dialog->Message().contains(secret));

    core->Feed().Ended();
    ASSERT_TRUE(test::WaitFor([&] {
        const auto log = core->Webhooks().DeliveryLog(id);
        return !log.empty() && log.front().state == DeliveryState::Failed;
    }));
    QTest::mouseClick(ButtonWithText(dialog, QStringLiteral("记录")), Qt::LeftButton);
    EXPECT_TRUE(dialog->LogText().contains(QStringLiteral("ended #1")));
    EXPECT_TRUE(dialog->LogText().contains(QStringLiteral("失败")));
    QTest::mouseClick(ButtonWithText(dialog, QStringLiteral("重发")), Qt::LeftButton);
    EXPECT_TRUE(dialog->Message().contains(QStringLiteral("1条")));
    EXPECT_TRUE(test::WaitFor([&] { return core->Webhooks().DeliveryLog(id).size() == 2; }));
    QTest::mouseClick(ButtonWithText(dialog, QStringLiteral("返回")), Qt::LeftButton);
    EXPECT_TRUE(dialog->LogText().isEmpty());
    EXPECT_TRUE(list->isVisible());

    QTest::mouseClick(ButtonWithText(dialog, QStringLiteral("删除")), Qt::LeftButton);
    EXPECT_TRUE(core->Webhooks().Endpoints().empty());
    EXPECT_EQ(model.EntryCount(), 0);

    window.reset();
    core.reset();
    test::ProcessEvents();
}

} // namespace
