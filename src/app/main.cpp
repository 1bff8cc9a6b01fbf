// zintu: the phone client in a desktop window (or headless, for tests).
//
//   zintu [--device-root DIR] [--headless] [--gateway HOST:PORT]
//         [--loopback HOST:PORT=LOCALPORT]... [--user NAME] [--quit-after-ms N]
//         [--wifi]
//
// --device-root DIR   the device's files and registry (default ./run)
// --headless          no window; the screen is drawn in memory only
// --gateway HOST:PORT point the device at a gateway: stores the "Server" and
//                     "Port" settings and TCP as the connection type, as a
//                     successful connection test would, and makes it the
//                     device's own gateway (the wizard's TCP choice)
// --loopback HOST:PORT=LOCALPORT
//                     connections to HOST:PORT go to 127.0.0.1:LOCALPORT
//                     (repeatable); with it, names not given this way do
//                     not resolve. For a gateway on this machine, whose
//                     HTTP front and pages cannot listen on port 80
// --user NAME         store NAME as the last user and mark a login as done
//                     before, so the run starts at the login screen
// --quit-after-ms N   end the run after N real milliseconds (smoke tests)
// --wifi              the device has a Wi-Fi interface, connected, whatever
//                     this machine has: calls over Wi-Fi can be tried

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "afx/cstring.h"
#include "app/client_app.h"
#include "app/shutdown_watch.h"
#include "core/bind_now.h"
#include "core/device_root.h"
#include "core/message.h"
#include "core/sync.h"
#include "display/sdl_display.h"
#include "inet/net_resolver.h"
#include "inet/wzc.h"
#include "pages/browser_launch.h"
#include "registry/registry.h"
#include "res/resources.h"
#include "rtc/audio_messages.h"
#include "rtc/rtc_log.h"
#include "shell/caption_strip.h"
#include "store/debug_log.h"
#include "store/settings_store.h"

namespace {

struct Options {
  std::filesystem::path deviceRoot = "run";
  bool headless = false;
  std::string gatewayHost;
  std::string gatewayPort;
  std::string user;
  long quitAfterMs = -1;
  bool wifi = false;
  struct Loopback {
    std::string host;
    std::uint16_t port = 0;
    std::uint16_t localPort = 0;
  };
  std::vector<Loopback> loopbacks;
};

void PrintUsage(std::FILE* out, const char* program) {
  std::fprintf(out,
               "usage: %s [--device-root DIR] [--headless] [--gateway HOST:PORT] "
               "[--loopback HOST:PORT=LOCALPORT]... [--user NAME] [--quit-after-ms N] [--wifi]\n",
               program);
}

bool ParsePort(const std::string& text) {
  if (text.empty() || text.size() > 5) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  const long port = std::strtol(text.c_str(), nullptr, 10);
  return port > 0 && port <= 65535;
}

// 0: go on; otherwise the exit code.
int ParseArguments(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--help" || arg == "-h") {
      PrintUsage(stdout, argv[0]);
      return -1;
    } else if (arg == "--device-root" && hasValue) {
      options->deviceRoot = argv[++i];
    } else if (arg == "--headless") {
      options->headless = true;
    } else if (arg == "--gateway" && hasValue) {
      const std::string value = argv[++i];
      const std::size_t colon = value.rfind(':');
      if (colon == std::string::npos || colon == 0 || !ParsePort(value.substr(colon + 1))) {
        std::fprintf(stderr, "--gateway wants HOST:PORT, got '%s'\n", value.c_str());
        return 2;
      }
      options->gatewayHost = value.substr(0, colon);
      options->gatewayPort = value.substr(colon + 1);
    } else if (arg == "--loopback" && hasValue) {
      const std::string value = argv[++i];
      const std::size_t colon = value.rfind(':');
      const std::size_t equals = value.find('=', colon == std::string::npos ? 0 : colon);
      if (colon == std::string::npos || colon == 0 || equals == std::string::npos ||
          !ParsePort(value.substr(colon + 1, equals - colon - 1)) || !ParsePort(value.substr(equals + 1))) {
        std::fprintf(stderr, "--loopback wants HOST:PORT=LOCALPORT, got '%s'\n", value.c_str());
        return 2;
      }
      options->loopbacks.push_back({value.substr(0, colon),
                                    static_cast<std::uint16_t>(std::stoi(value.substr(colon + 1, equals - colon - 1))),
                                    static_cast<std::uint16_t>(std::stoi(value.substr(equals + 1)))});
    } else if (arg == "--wifi") {
      options->wifi = true;
    } else if (arg == "--user" && hasValue) {
      options->user = argv[++i];
      if (options->user.empty() || options->user.size() > 64) {
        std::fprintf(stderr, "--user wants a name of 1 to 64 characters\n");
        return 2;
      }
    } else if (arg == "--quit-after-ms" && hasValue) {
      char* end = nullptr;
      errno = 0;
      const long ms = std::strtol(argv[++i], &end, 10);
      if (errno != 0 || !end || *end != '\0' || ms < 0) {
        std::fprintf(stderr, "--quit-after-ms wants a number of milliseconds\n");
        return 2;
      }
      options->quitAfterMs = ms;
    } else {
      PrintUsage(stderr, argv[0]);
      return 2;
    }
  }
  return 0;
}

void QuitTimerProc(HWND, UINT, UINT_PTR, DWORD) { ::PostQuitMessage(0); }

// Every symbol bound at start-up (core/bind_now.h): when the program has to
// start itself again for that, it does so before any object of its own is
// made and before main(), which then runs once. glibc hands the program's
// arguments to its constructors.
__attribute__((constructor(101))) void BindNowAtStart(int, char** argv, char**) { core::BindSymbolsAtStartUp(argv); }

// One wireless interface, as the network folder under the device root
// shows it, and the hardware state "connected".
bool SimulateWifi(const std::filesystem::path& deviceRoot) {
  const std::filesystem::path net = std::filesystem::absolute(deviceRoot) / "wifi" / "net";
  std::error_code error;
  std::filesystem::create_directories(net / "wlan0" / "wireless", error);
  if (error) return false;
  WzcInstallDriver(std::make_shared<SystemWzcDriver>(net));
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"System\\State\\Hardware", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                     nullptr) != ERROR_SUCCESS) {
    return false;
  }
  const DWORD connected = 19;
  bool ok = RegSetValueEx(key, u"Wifi", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&connected), sizeof(connected)) ==
            ERROR_SUCCESS;
  RegCloseKey(key);
  // A Wi-Fi device runs the VoIP edition: its installer leaves the edition
  // marker, which the contact menus read to offer calls over Wi-Fi.
  key = nullptr;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, u"ControlPanel\\home", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS) {
    return false;
  }
  const std::u16string edition = kVoipEditionMarker;
  ok = RegSetValueEx(key, u"ZintuVersion", 0, REG_SZ, reinterpret_cast<const BYTE*>(edition.c_str()),
                     static_cast<DWORD>((edition.size() + 1) * sizeof(char16_t))) == ERROR_SUCCESS &&
       ok;
  RegCloseKey(key);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (const int code = ParseArguments(argc, argv, &options)) return code < 0 ? 0 : code;

  // Before any other thread: SIGTERM and its kin end the run in order, and
  // the run's end is bounded (ShutdownWatch).
  ShutdownWatch shutdown(GetCurrentThreadId(), true);

  std::error_code error;
  std::filesystem::create_directories(options.deviceRoot, error);
  if (error) {
    std::fprintf(stderr, "cannot create the device root %s: %s\n", options.deviceRoot.string().c_str(),
                 error.message().c_str());
    return 1;
  }
  device_root::SetRoot(std::filesystem::absolute(options.deviceRoot));
  if (!options.loopbacks.empty()) {
    NetResolverSetOverride(true);
    for (const auto& l : options.loopbacks) NetResolverMap(l.host, l.port, l.localPort);
  }
  res::RegisterAppResources();
  // Where there is no sound device, the sound library's complaints go to
  // the debug log, not the terminal.
  rtc::SetAudioMessageSink(&WriteBugLog);
  // So do the SIP stack's lines on what it refused or dropped.
  rtc::SetLogSink([](const std::string& line) { WriteBugLog(line.c_str()); });

  if (!options.gatewayHost.empty()) {
    const CString host = CString::FromUtf8(options.gatewayHost);
    const CString port = CString::FromUtf8(options.gatewayPort);
    if (WriteServerAndPort(host, port) != 0 || WriteBuiltInServerAndPort(host, port) != 0 ||
        WriteConnectType(TRANSPORT_TCP) != 0) {
      std::fprintf(stderr, "cannot store the gateway settings under %s\n", options.deviceRoot.string().c_str());
      return 1;
    }
  }

  if (options.wifi && !SimulateWifi(options.deviceRoot)) {
    std::fprintf(stderr, "cannot set up the Wi-Fi interface under %s\n", options.deviceRoot.string().c_str());
    return 1;
  }

  if (!options.user.empty()) {
    if (WriteCredentials(CString::FromUtf8(options.user), u"") != 0 || WriteLoginSuccessRecord(1) != 0) {
      std::fprintf(stderr, "cannot store the user under %s\n", options.deviceRoot.string().c_str());
      return 1;
    }
  }

  std::unique_ptr<display::SdlDisplay> screen;
  if (!options.headless) {
    screen = std::make_unique<display::SdlDisplay>();
    display::SdlDisplay::Options look;
    shell::SetCaptionName(u"zintu");
    look.decorate = &shell::DrawCaptionStrip;
    if (!screen->Open(look)) {
      std::fprintf(stderr,
                   "No display: the phone window needs an X server or Wayland. Run it under a "
                   "virtual one with xvfb-run, or pass --headless.\n");
      return 1;
    }
  }
  if (options.quitAfterMs >= 0) {
    ::SetTimer(nullptr, 0, static_cast<UINT>(options.quitAfterMs), &QuitTimerProc);
  }

  int code = 0;
  {
    CClientApp app;
    code = AfxWinMain();
  }
  // A browser opener still running is left to itself: no thread of ours
  // writes the debug log while the process ends.
  browser_launch::StopOpeners();
  // What follows may meet a display that has gone: it has a few seconds.
  shutdown.Ending(code);
  // The window goes with the process: no X call from here on, so a display
  // that goes while the process ends cannot take the ending with it.
  if (screen) screen->Release();
  return code;
}
