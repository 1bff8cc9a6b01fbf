// zintu-gateway: the test gateway as a program, for trying the client by
// hand. Listens on 127.0.0.1.
//
//   zintu-gateway [--port N] [--password TEXT]

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <chrono>
#include <thread>

#include "tcp_gateway.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }
}  // namespace

int main(int argc, char** argv) {
  int port = 2525;
  std::string password = "secret";
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--port") && i + 1 < argc) {
      port = std::atoi(argv[++i]);
    } else if (!std::strcmp(argv[i], "--password") && i + 1 < argc) {
      password = argv[++i];
    } else {
      std::fprintf(stderr, "usage: %s [--port N] [--password TEXT]\n", argv[0]);
      return 2;
    }
  }
  if (port < 0 || port > 65535) {
    std::fprintf(stderr, "bad port %d\n", port);
    return 2;
  }
  gateway::TcpGateway gw;
  gw.SetPassword(password);
  if (!gw.Start(static_cast<std::uint16_t>(port))) {
    std::fprintf(stderr, "cannot listen on 127.0.0.1:%d\n", port);
    return 1;
  }
  std::printf("zintu-gateway listening on 127.0.0.1:%u\n", gw.Port());
  std::fflush(stdout);
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  gw.Stop();
  return 0;
}
