#pragma once

// The gateway packet: a 9-byte header followed by numbered, length-prefixed
// fields, every integer big-endian.
//
//   0x02 | type s16 | id s16 | payload length u32 | fields...
//   field: number s16 | data length u32 | data
//
// CPacket is also the queue entry of the transport (requests waiting to be
// sent, received packets waiting for their window) and of the local page and
// image requests that never reach the gateway.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

#include "afx/cstring.h"
#include "core/win_types.h"

// What a field holds. Every field read from the wire is FIELD_BYTES; the
// getters decode its bytes big-endian.
enum PacketFieldKind : BYTE {
  FIELD_EMPTY = 0,  // an absent field: what GetField gives for a missing number
  FIELD_BYTES = 1,  // bytes as they are (raw data or UTF-8 text, no terminator)
  FIELD_BYTE = 2,   // 1 byte
  FIELD_INT = 3,    // 32-bit signed, 4 bytes big-endian on the wire
  FIELD_SHORT = 4,  // 16-bit signed, 2 bytes big-endian on the wire
  FIELD_LONG = 5,   // 64-bit, 8 bytes big-endian on the wire
  FIELD_RAW = 7,    // bytes, written like FIELD_BYTES
};

// Sizes of the wire form.
// The largest packet the client sends (its send buffer), and so the largest
// photo a chat message can carry.
inline constexpr std::size_t kMaxPacketSize = 153600;
inline constexpr std::size_t kPacketHeaderSize = 9;
inline constexpr std::size_t kPacketFieldHeadSize = 6;
inline constexpr BYTE kPacketMarker = 0x02;

// One field: a deep-copied value. The data block is one byte longer than the
// data and that byte is zero, so text can also be read as a C string. Data of
// up to kWipedFieldBytes is wiped before it is freed (fields carry passwords
// and messages); larger data is a picture, a page or a file, and is freed as
// it is. Data larger than kCopyPieceBytes (net/byte_copy.h) copied from
// somewhere is placed in its block at the same offset modulo 64 as its
// source, so the copy runs at the C library's full speed.
class CPacketField {
 public:
  CPacketField();
  CPacketField(const CPacketField& other);
  CPacketField(CPacketField&& other) noexcept;
  CPacketField& operator=(const CPacketField& other);
  CPacketField& operator=(CPacketField&& other) noexcept;
  ~CPacketField();

  // Builders: the field number first. Each replaces what the field held.
  void InitByte(short number, BYTE value);
  void InitShort(short number, short value);
  void InitInt(short number, int value);
  void InitLong(short number, std::int64_t value);
  void InitBytes(short number, const void* data, DWORD length);
  void InitRaw(short number, const void* data, DWORD length);
  // UTF-8 form of the text without terminator; null or "" gives length 0.
  void InitString(short number, LPCTSTR text);
  // A FIELD_BYTES field of `length` bytes that the caller writes next (a
  // field received piece by piece): returns its data block, whose byte at
  // `length` is already zero, or null (the field empty) when it cannot be
  // allocated. Until the caller has written them, the bytes are undefined.
  BYTE* InitBytesToFill(short number, DWORD length);

  // Wipes and frees the data; the field is empty again (kind 0, number 0).
  void Reset();

  short GetNumber() const { return m_number; }
  BYTE GetKind() const { return m_kind; }
  DWORD GetLength() const { return m_length; }
  // The data (native order for BYTE/SHORT/INT/LONG), followed by a zero
  // byte; null for an empty field.
  const BYTE* GetData() const { return Data(); }
  // Bytes this field takes on the wire: its 6-byte head plus its data.
  std::size_t GetWireSize() const { return kPacketFieldHeadSize + m_length; }
  // The largest data that is wiped when it is freed: every name, address,
  // password and message text fits many times over (names and addresses
  // are refused past 259 and 2,048 characters, the inputs cap a message at
  // a few hundred). Larger fields are pictures, pages and files, whose
  // decoded forms (bitmaps, files) the client keeps unwiped anyway; wiping
  // their wire copy would cost as much as copying them again.
  static constexpr std::size_t kWipedFieldBytes = 16 * 1024;

  // Decoders. A received (FIELD_BYTES) field shorter than the width decoded
  // gives 0; nothing past the field's data is ever read.
  BYTE GetByte() const;
  short GetShort() const;
  int GetInt() const;
  std::int64_t GetLong() const;

  // UTF-8 data as text; empty when there is no data.
  CString GetString() const;
  // The text in a new zero-terminated buffer of (length + 1) characters;
  // null when there is no data.
  std::unique_ptr<WCHAR[]> GetStringAlloc() const;
  // The text into the caller's buffer, which is zeroed first. Null (nothing
  // written) when there is no data, the buffer is null, or it is smaller than
  // (length + 1) * 2 bytes. Returns the buffer otherwise.
  WCHAR* GetStringInto(WCHAR* buffer, std::size_t sizeInBytes) const;

 private:
  void Assign(PacketFieldKind kind, short number, const void* data, DWORD length);
  void Wipe();
  BYTE* Data() const { return m_block ? m_block.get() + m_offset : nullptr; }

  BYTE m_kind = FIELD_EMPTY;
  BYTE m_offset = 0;  // where the data starts in the block
  short m_number = 0;
  DWORD m_length = 0;
  std::unique_ptr<BYTE[]> m_block;  // m_offset bytes, then m_length + 1 bytes of data, the last one zero
};

// Result of CPacket::Parse.
enum class ParseResult {
  kComplete,    // a whole packet, `used` bytes long
  kIncomplete,  // not all bytes are there yet; `used` > available
  kMalformed,   // the bytes are not a packet; `used` <= available
};

class CPacket {
 public:
  using FieldMap = std::map<short, CPacketField>;

  // An empty packet: type 0, id 0, no window, no fields.
  CPacket();
  CPacket(short type, HWND window);
  CPacket(const CPacket& other) = default;
  CPacket(CPacket&& other) noexcept = default;
  CPacket& operator=(const CPacket& other) = default;
  CPacket& operator=(CPacket&& other) noexcept = default;
  ~CPacket() = default;

  // Clears the field map only (receive buffers, the in-flight packet).
  void InitEmpty() { ClearFields(); }

  short GetType() const { return m_type; }
  void SetType(short type) { m_type = type; }
  HWND GetWindow() const { return m_window; }
  void SetWindow(HWND window) { m_window = window; }
  short GetId() const { return m_id; }
  void SetId(short id) { m_id = id; }
  LONG GetTimeToLive() const { return m_timeToLive; }
  void SetTimeToLive(LONG ms) { m_timeToLive = ms; }
  // The client's own number for a request, given when it is queued (the
  // gateway's id is only given when it is sent), and carried over to the
  // replies the transport routes to its window. Never on the wire; 0: none.
  std::uint32_t GetRequestNumber() const { return m_requestNumber; }
  void SetRequestNumber(std::uint32_t number) { m_requestNumber = number; }

  // Inserts a copy under the field's number. A number already present keeps
  // its first field; returns false then.
  bool AddField(const CPacketField& field);
  // The same, taking the field's block instead of copying it; a field whose
  // number is already present is left as it was.
  bool AddField(CPacketField&& field);
  // A copy of the field, or an empty field (kind 0) when the number is absent.
  CPacketField GetField(short number) const;
  // The field itself without a copy; null when absent.
  const CPacketField* FindField(short number) const;
  const FieldMap& GetFields() const { return m_fields; }
  void ClearFields() { m_fields.clear(); }

  // Sum over fields of (6 + data length), and that plus the 9-byte header.
  std::size_t GetPayloadSize() const;
  std::size_t GetTotalSize() const { return kPacketHeaderSize + GetPayloadSize(); }

  // Writes the wire form at the start of the buffer; only those
  // GetTotalSize() bytes are written. Returns 1, or 0 (nothing written) when
  // the buffer is smaller than GetTotalSize().
  int Serialize(BYTE* buffer, std::size_t size) const;

  // Reads one packet from [first, end) into this packet (whose fields the
  // caller has cleared). `used` grows piece by piece and every piece is
  // checked against the available bytes before it is read: complete -> the
  // packet's size; incomplete -> more than the available bytes (at least the
  // end of the piece that is missing); malformed (wrong marker) -> 0.
  ParseResult ParseEx(const BYTE* first, const BYTE* end, std::size_t* used);

 private:
  HWND m_window = nullptr;
  short m_type = 0;
  short m_id = 0;
  FieldMap m_fields;
  LONG m_timeToLive = 0;
  std::uint32_t m_requestNumber = 0;
};
