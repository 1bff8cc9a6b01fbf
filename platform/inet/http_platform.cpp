#include "inet/http_platform.h"

#include "core/clock.h"
#include "inet/net_resolver.h"

namespace http_client {

std::uint64_t NowMs() { return core::NowMs(); }

void ClockWait::Set(std::uint64_t deadline) {
  // The same deadline is shown again once time has moved, so a test that
  // advances short of it can tell this wait has looked at the new time.
  if (deadline == deadline_ && (deadline == 0 || (clock_ && shownAt_ == NowMs()))) return;
  if (deadline_ != 0 && clock_) static_cast<core::VirtualClock*>(clock_.get())->LeaveTimedWait(deadline_);
  deadline_ = 0;
  clock_.reset();
  if (deadline == 0) return;
  std::shared_ptr<core::Clock> current = core::CurrentClock();
  auto virtualClock = std::dynamic_pointer_cast<core::VirtualClock>(current);
  if (!virtualClock) return;
  // The time this wait has looked at is read before it is shown: read after,
  // a test could move the clock in between, and this wait would take the
  // new time for one it had already seen and never show itself again.
  shownAt_ = virtualClock->NowMs();
  virtualClock->EnterTimedWait(deadline);
  deadline_ = deadline;
  clock_ = virtualClock;
}

std::optional<Endpoint> Resolve(const std::string& host, std::uint16_t port) {
  std::optional<NetEndpoint> endpoint = NetResolve(host, port);
  if (!endpoint) return std::nullopt;
  return Endpoint{endpoint->address, endpoint->port};
}

}  // namespace http_client
