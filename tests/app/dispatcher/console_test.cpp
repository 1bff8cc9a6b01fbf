// The gateway program's console sends what a person types to the client,
// where the main dialog handles it like any packet the gateway sends on its
// own.

#include "console.h"
#include "dispatcher_fixture.h"
#include "ui/alert_box.h"

namespace dispatch_test {
namespace {

using dialog_test::FindOne;
using dialog_test::Script;

TEST_F(DispatcherTest, ConsoleLinesReachTheClientAsUnsolicitedPackets) {
  QuestionScreen& screen = OpenScreen();
  const std::string answer = gateway::RunConsoleCommand(gw, R"(PKT_ALERT 1=1 2="Maintenance at noon")");
  // rfind with position 0 can match only at the start, so a result of 0 means the answer begins
  // with this prefix.
  EXPECT_EQ(answer.rfind("sent PKT_ALERT", 0), 0u) << answer;
  // The packet crosses a socket, so its notice arrives some time later. PM_NOREMOVE leaves the
  // notice queued; taking it here would keep the main dialog from ever handling the alert.
  ASSERT_TRUE(PollUntil([&] {
    MSG m;
    return PeekMessage(&m, Main(), WM_PACKET_ARRIVED, WM_PACKET_ARRIVED, PM_NOREMOVE) != FALSE;
  }));
  CString text;
  CWnd* parent = nullptr;
  Script script;
  script.Then([&] {
    if (CAlertMsgDlg* box = FindOne<CAlertMsgDlg>()) {
      text = box->GetText();
      parent = box->m_pParentWnd;
    }
    core::InjectKeyPress(VK_RETURN);
  });
  script.Start();
  // The alert's modal loop runs inside Pump, and the script's key press is what ends it.
  ASSERT_TRUE(PollUntil([&] {
    Pump();
    return script.Done();
  }));
  EXPECT_EQ(text, u"Maintenance at noon");
  EXPECT_EQ(parent, &screen);

  // A menu entry opens no box, so the session's list is what shows that it arrived.
  EXPECT_EQ(gateway::RunConsoleCommand(gw, "PKT_MENU_ENTRY 1=2 2=5 3=\"Games\" 4=\"http://m/g\"").rfind("sent", 0), 0u);
  ASSERT_TRUE(PollUntil([&] {
    Pump();
    return !main->Session().ServerMenuEntries().empty();
  }));
  EXPECT_EQ(main->Session().ServerMenuEntries()[0].text, u"Games");
}

TEST_F(DispatcherTest, ConsoleRefusesWhatItCannotBuildAndIgnoresComments) {
  struct Case {
    const char* line;
    const char* startsWith;
  };
  for (const Case& c : {Case{"", ""}, Case{"   # a note", ""}, Case{"PKT_NOPE 1=2", "not sent: "},
                        Case{"PKT_ALERT 1=\"text for a number\"", "not sent: "}, Case{"PKT_ALERT 1", "not sent: "},
                        Case{"help", "commands:"}}) {
    SCOPED_TRACE(c.line);
    const std::string answer = gateway::RunConsoleCommand(gw, c.line);
    EXPECT_EQ(answer.rfind(c.startsWith, 0), 0u) << answer;
    // Every string starts with an empty prefix, so the check above proves nothing for the blank
    // line and the note; their answers must be empty.
    if (*c.startsWith == '\0') {
      EXPECT_TRUE(answer.empty());
    }
  }
  EXPECT_EQ(main->Session().Transport().IncomingCount(), 0u);

  EXPECT_EQ(gateway::RunConsoleCommand(gw, "close"), "connection closed");
  // Without this wait the next command could still find the client connected.
  ASSERT_TRUE(gw.WaitForDisconnect());
  EXPECT_EQ(gateway::RunConsoleCommand(gw, "PKT_SESSION_ENDED").rfind("not sent (no client connected)", 0), 0u);
}

}  // namespace
}  // namespace dispatch_test
