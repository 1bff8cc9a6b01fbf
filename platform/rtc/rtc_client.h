#pragma once

// The phone's RTC client: SIP registration through a provisioned profile and
// the VoIP sessions the registration receives. Every operation is called on
// the UI thread that initialised the client and returns an HRESULT
// (negative = failure). Events reach the advised sink on that same thread,
// through its message loop, in the order the stack raised them.
//
// CreateRtcClient makes the real client (a SIP stack on a thread of its
// own); tests give the engine a scripted client that implements these
// interfaces instead.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/error_codes.h"
#include "core/win_types.h"

namespace rtc {

// Event types raised to the sink.
enum class EventType : int {
  kClient = 0,
  kRegistrationStateChange = 1,
  kSessionStateChange = 2,
  kParticipantStateChange = 4,
  kMedia = 5,
};

enum class RegistrationState : int {
  kNotRegistered = 0,
  kRegistering = 1,
  kRegistered = 2,
  kRejected = 3,
  kUnregistering = 4,
  kError = 5,
};

enum class SessionState : int {
  kIdle = 0,
  kIncoming = 1,
  kAnswering = 2,
  kInProgress = 3,
  kConnected = 4,
  kDisconnected = 5,
};

enum class ParticipantState : int {
  kIdle = 0,
  kPending = 1,
  kIncoming = 2,
  kAnswering = 3,
  kInProgress = 4,
  kAlerting = 5,
  kConnected = 6,
  kDisconnecting = 7,
  kDisconnected = 8,
};

enum class SessionType : int { kPcToPc = 0, kPcToPhone = 1, kPhoneToPhone = 2, kIm = 3 };

enum class TerminateReason : int { kNormal = 0, kDnd = 1, kBusy = 2, kReject = 3, kTimeout = 4, kShutdown = 5 };

// Which incoming sessions the client takes.
enum class ListenMode : int { kNone = 0, kListen = 1, kListenBoth = 2 };

// EnableProfile's register flags: every kind of registration.
inline constexpr long kRegisterAll = 15;
// The event mask the engine passes to PutEventFilter.
inline constexpr long kEventFilterAll = 0x73FFFFFF;

// HRESULTs of the client beyond the generic ones.
inline constexpr HRESULT kErrInvalidProfile = static_cast<HRESULT>(0x80EE0001);
inline constexpr HRESULT kErrNotInitialized = static_cast<HRESULT>(0x80EE0002);
inline constexpr HRESULT kErrInvalidState = static_cast<HRESULT>(0x80EE0003);
inline constexpr HRESULT kErrStack = static_cast<HRESULT>(0x80EE0004);

// The audio that crossed the network during a session.
struct MediaStats {
  std::uint64_t rtpSent = 0;
  std::uint64_t rtpReceived = 0;  // taken from the far end
  std::uint64_t rtpDropped = 0;   // from any other source (or before the answer): not played
  std::uint16_t localRtpPort = 0;
  // The far end's media port our media goes to, as its last description
  // taken named it; 0 when none (no description yet, or the stream removed).
  std::uint16_t remoteRtpPort = 0;
};

// Hold and unhold of a session by a new offer to the far end.
class IRTCSessionCallControl {
 public:
  virtual HRESULT Hold(long flags) = 0;
  virtual HRESULT UnHold(long flags) = 0;

 protected:
  ~IRTCSessionCallControl() = default;
};

// One call.
class IRTCSession {
 public:
  virtual ~IRTCSession() = default;
  virtual HRESULT Answer() = 0;
  // A disconnected session event follows.
  virtual HRESULT Terminate(TerminateReason reason) = 0;
  virtual HRESULT GetType(SessionType* type) = 0;
  // Null when the session has no call control (logged by the caller).
  virtual IRTCSessionCallControl* CallControl() = 0;
  // The host the session's request came from (an address text).
  virtual std::u16string RemoteHost() const = 0;
  virtual MediaStats GetMediaStats() const = 0;
};

// A provisioned profile: who registers where.
class IRTCProfile {
 public:
  virtual ~IRTCProfile() = default;
  virtual std::u16string Key() const = 0;
};

// One event as the sink reads it. A property the stack could not give is
// empty; the reader logs and drops the event then.
struct RtcEvent {
  EventType type = EventType::kClient;
  std::optional<int> clientEventType;
  std::optional<RegistrationState> registrationState;
  std::optional<long> statusCode;
  std::optional<SessionState> sessionState;
  std::optional<ParticipantState> participantState;
  std::shared_ptr<IRTCSession> session;  // null when it could not be read
  std::optional<std::u16string> participantName;
  // Registration events: the profile whose registration changed (null when
  // the client cannot tell), and once registered, the registrar's address
  // as resolved for it (empty when unknown).
  std::shared_ptr<IRTCProfile> profile;
  std::u16string registrarAddress;
};

class IRTCEventNotification {
 public:
  virtual void Event(const RtcEvent& event) = 0;

 protected:
  ~IRTCEventNotification() = default;
};

class IRTCClientProvisioning {
 public:
  virtual HRESULT CreateProfile(const std::u16string& xml, std::shared_ptr<IRTCProfile>* profile) = 0;
  virtual HRESULT EnableProfile(const std::shared_ptr<IRTCProfile>& profile, long registerFlags) = 0;
  virtual HRESULT DisableProfile(const std::shared_ptr<IRTCProfile>& profile) = 0;

 protected:
  ~IRTCClientProvisioning() = default;
};

class IRTCClient {
 public:
  virtual ~IRTCClient() = default;
  virtual HRESULT Initialize() = 0;
  virtual HRESULT Shutdown() = 0;
  virtual HRESULT PutPreferredAEC(bool enable) = 0;
  virtual HRESULT PutEventFilter(long filter) = 0;
  // The sink is not owned; Advise(nullptr) stops the events.
  virtual HRESULT Advise(IRTCEventNotification* sink) = 0;
  virtual HRESULT PutListenForIncomingSessions(ListenMode mode) = 0;
  // Null when the client offers no provisioning.
  virtual IRTCClientProvisioning* Provisioning() = 0;
};

// The real client, over the SIP stack. Returns null when it cannot be made.
std::unique_ptr<IRTCClient> CreateRtcClient();

}  // namespace rtc
