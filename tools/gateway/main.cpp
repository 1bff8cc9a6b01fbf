// zintu-gateway: the test gateway as a program, for trying the client by
// hand. Listens on 127.0.0.1 and prints every request it reads.
//
//   zintu-gateway [--port N] [--password TEXT] [--http N] [--web N]
//                 [--web-fault redirect|notfound|reset|slow] [--demo]
//                 [--contacts N] [--page-host NAME] [--quiet]
//                 [--presence-stream N]
//
// --quiet: the demo account's list stays still (no presence changes, no
// contact request, file or group chat of its own); for idle measurements.
// --presence-stream N: while the demo account is signed in, N presence
// changes a second of its generated contacts (--contacts); for load runs.
// A rate above what the connection carries (up to 10,000,000) is a flood:
// the gateway writes as fast as the client reads.
// --contacts N: the demo account gets N more contacts (implies --demo), for
// trying and measuring the client with a large list.
// --demo: demo accounts, contact lists and session replies (demo_data.h);
// the page addresses it hands out name the host of --page-host
// ("localhost" when not given), which the client must reach on port 80.
// --http N also speaks the HTTP mode on port N; --web N serves a demo page
// ("/index.html") and its image ("/logo.gif") on port N, and the demo
// community pages under "/community/" (demo_pages.h; their addresses name
// the --page-host, or 127.0.0.1 reached with --web 80), misbehaving as
// --web-fault says.
//
// Each line typed on standard input is a console command (console.h): a
// packet to send the client on the gateway's own account, "close" or "help".

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "console.h"
#include "demo_data.h"
#include "demo_life.h"
#include "demo_pages.h"
#include "demo_voip.h"
#include "http_server.h"
#include "tcp_gateway.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

bool ParsePort(const char* text, int* port) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (!end || *end != '\0' || value < 0 || value > 65535) return false;
  *port = static_cast<int>(value);
  return true;
}

bool ParseFault(const std::string& name, gateway::HttpFault* fault) {
  if (name == "redirect")
    *fault = gateway::HttpFault::kRedirect;
  else if (name == "notfound")
    *fault = gateway::HttpFault::kNotFound;
  else if (name == "reset")
    *fault = gateway::HttpFault::kReset;
  else if (name == "slow")
    *fault = gateway::HttpFault::kStallBody;
  else
    return false;
  return true;
}

// Console lines, handed from the thread that reads standard input to the
// main loop. Shared with that thread, which may still be blocked in a read
// when the program ends.
struct ConsoleInbox {
  std::mutex mutex;
  std::deque<std::string> lines;
};

void StartConsoleReader(std::shared_ptr<ConsoleInbox> inbox) {
  std::thread([inbox] {
    std::string line;
    while (std::getline(std::cin, line)) {
      std::lock_guard lock(inbox->mutex);
      inbox->lines.push_back(line);
    }
  }).detach();
}

// A small GIF (one white pixel) for the demo page.
const char kPixelGif[] =
    "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00\x00\x00\x00,"
    "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;";
}  // namespace

int main(int argc, char** argv) {
  int port = 2525;
  int httpPort = -1;
  int webPort = -1;
  gateway::HttpFault webFault = gateway::HttpFault::kNone;
  std::string password = "secret";
  bool demo = false;
  int extraContacts = 0;
  std::string pageHost = "localhost";
  bool pageHostGiven = false;
  bool quiet = false;
  int presenceStream = 0;
  bool ok = true;
  for (int i = 1; i < argc && ok; ++i) {
    const bool hasValue = i + 1 < argc;
    if (!std::strcmp(argv[i], "--port") && hasValue) {
      ok = ParsePort(argv[++i], &port);
    } else if (!std::strcmp(argv[i], "--http") && hasValue) {
      ok = ParsePort(argv[++i], &httpPort);
    } else if (!std::strcmp(argv[i], "--web") && hasValue) {
      ok = ParsePort(argv[++i], &webPort);
    } else if (!std::strcmp(argv[i], "--web-fault") && hasValue) {
      ok = ParseFault(argv[++i], &webFault);
    } else if (!std::strcmp(argv[i], "--password") && hasValue) {
      password = argv[++i];
    } else if (!std::strcmp(argv[i], "--demo")) {
      demo = true;
    } else if (!std::strcmp(argv[i], "--contacts") && hasValue) {
      char* end = nullptr;
      const long n = std::strtol(argv[++i], &end, 10);
      ok = end && *end == '\0' && n >= 0 && n <= 1000000;
      extraContacts = static_cast<int>(n);
      demo = true;
    } else if (!std::strcmp(argv[i], "--quiet")) {
      quiet = true;
    } else if (!std::strcmp(argv[i], "--presence-stream") && hasValue) {
      char* end = nullptr;
      const long n = std::strtol(argv[++i], &end, 10);
      ok = end && *end == '\0' && n >= 0 && n <= 10000000;
      presenceStream = static_cast<int>(n);
    } else if (!std::strcmp(argv[i], "--page-host") && hasValue) {
      pageHost = argv[++i];
      pageHostGiven = true;
      ok = !pageHost.empty();
    } else {
      ok = false;
    }
  }
  if (!ok) {
    std::fprintf(stderr,
                 "usage: %s [--port N] [--password TEXT] [--http N] [--web N]\n"
                 "          [--web-fault redirect|notfound|reset|slow] [--demo]\n"
                 "          [--contacts N] [--page-host NAME] [--quiet]\n"
                 "          [--presence-stream N]\n",
                 argv[0]);
    return 2;
  }
  gateway::TcpGateway gw;
  gw.SetPassword(password);
  std::shared_ptr<gateway::demo::DemoState> demoState;
  std::shared_ptr<gateway::demo::DemoVoip> demoVoip;
  if (demo) {
    demoState = gateway::demo::Install(gw);
    if (extraContacts > 0) demoState->AddGeneratedContacts(extraContacts);
    demoState->SetPageBase("http://" + pageHost + "/");
    for (const auto& a : gateway::demo::Accounts())
      std::printf("demo account: %s / %s\n", a.user.c_str(), a.password.c_str());
    // Calls: a SIP registrar and far end on a loopback address of its own.
    demoVoip = gateway::demo::DemoVoip::Install(gw, demoState);
    if (demoVoip) {
      demoVoip->FarEnd().SetLog([](const std::string& line) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
      });
      std::printf("SIP registrar on %s:%u (the demo account is called %lld s after login)\n",
                  demoVoip->FarEnd().Host().c_str(), demoVoip->FarEnd().Port(),
                  static_cast<long long>(gateway::demo::DemoVoip::kOfferAfter.count()));
    } else {
      std::fprintf(stderr, "the SIP side did not start: no calls in this run\n");
    }
  }
  gw.SetLog([](const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  });
  if (!gw.Start(static_cast<std::uint16_t>(port))) {
    std::fprintf(stderr, "cannot listen on 127.0.0.1:%d\n", port);
    return 1;
  }
  std::printf("zintu-gateway listening on 127.0.0.1:%u\n", gw.Port());
  if (httpPort >= 0) {
    if (!gw.StartHttp(static_cast<std::uint16_t>(httpPort))) {
      std::fprintf(stderr, "cannot listen on 127.0.0.1:%d\n", httpPort);
      return 1;
    }
    std::printf("HTTP mode on 127.0.0.1:%u\n", gw.HttpPort());
  }
  if (webPort >= 0) {
    gw.Web().Serve("/index.html",
                   "<html><head><title>Demo</title></head><body>Hello from the test gateway."
                   "<img src=\"/logo.gif\"></body></html>\n");
    gw.Web().Serve("/logo.gif", std::string(kPixelGif, sizeof kPixelGif - 1), "image/gif");
    // The community site's own addresses name the page host when one is
    // given, else 127.0.0.1 (reached with --web 80).
    gateway::demo_pages::Install(gw.Web(), pageHostGiven ? pageHost : "127.0.0.1");
    gw.Web().SetFault(webFault);
    if (!gw.StartWeb(static_cast<std::uint16_t>(webPort))) {
      std::fprintf(stderr, "cannot listen on 127.0.0.1:%d\n", webPort);
      return 1;
    }
    std::printf("pages on 127.0.0.1:%u\n", gw.Web().Port());
  }
  std::fflush(stdout);
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  gateway::demo::DemoLife demoLife;
  demoLife.SetQuiet(quiet);
  demoLife.SetPresenceStream(presenceStream, extraContacts);
  auto inbox = std::make_shared<ConsoleInbox>();
  StartConsoleReader(inbox);
  while (!g_stop) {
    std::deque<std::string> lines;
    {
      std::lock_guard lock(inbox->mutex);
      lines.swap(inbox->lines);
    }
    for (const std::string& line : lines) {
      const std::string answer = gateway::RunConsoleCommand(gw, line);
      if (!answer.empty()) std::printf("%s\n", answer.c_str());
    }
    if (demoState)
      demoLife.Tick(gw, demoState->CurrentUser() == "demo", demoState->PageBase(), std::chrono::steady_clock::now());
    if (demoVoip) demoVoip->Tick(gw, demoState->CurrentUser() == "demo", std::chrono::steady_clock::now());
    std::fflush(stdout);
    // A presence stream is sent in small steady steps.
    std::this_thread::sleep_for(std::chrono::milliseconds(presenceStream > 0 ? 2 : 100));
  }
  if (demoVoip) demoVoip->FarEnd().Stop();
  gw.Stop();
  return 0;
}
