#include "net/packet.h"

#include <string.h>

#include <cstring>
#include <new>

#include "net/byte_copy.h"
#include "net/packet_utf.h"

namespace {

// Field data carries passwords and message text: it is wiped before the
// block is freed, with calls the optimiser may not drop (the C library's
// memset speed, not a byte or word loop). Above 2 KiB the library clears with
// the string-store instruction, which on some processors costs as much as a
// copy of the block while it sits in the cache; a block of up to 32 KiB is
// therefore cleared in pieces its vector loop takes (a 15 KB field is wiped
// in about three quarters of the time). Larger blocks, where the string
// store is as fast or faster, are cleared in one call.
constexpr std::size_t kWipePieceBytes = 1024;
constexpr std::size_t kWipeInPiecesUpTo = 32 * 1024;

void SecureZero(void* p, std::size_t n) {
  if (!p || !n) return;
  auto* b = static_cast<unsigned char*>(p);
  if (n <= kWipeInPiecesUpTo) {
    while (n > kWipePieceBytes) {
      explicit_bzero(b, kWipePieceBytes);
      b += kWipePieceBytes;
      n -= kWipePieceBytes;
    }
  }
  explicit_bzero(b, n);
}

void PutBE(BYTE* out, std::uint64_t value, int width) {
  for (int i = width - 1; i >= 0; --i) {
    out[i] = static_cast<BYTE>(value & 0xFF);
    value >>= 8;
  }
}

std::uint64_t GetBE(const BYTE* in, int width) {
  std::uint64_t v = 0;
  for (int i = 0; i < width; ++i) v = (v << 8) | in[i];
  return v;
}

}  // namespace

// ---- CPacketField -----------------------------------------------------------

CPacketField::CPacketField() = default;

CPacketField::CPacketField(const CPacketField& other) {
  Assign(static_cast<PacketFieldKind>(other.m_kind), other.m_number, other.Data(), other.m_length);
}

CPacketField::CPacketField(CPacketField&& other) noexcept
    : m_kind(other.m_kind),
      m_offset(other.m_offset),
      m_number(other.m_number),
      m_length(other.m_length),
      m_block(std::move(other.m_block)) {
  other.m_kind = FIELD_EMPTY;
  other.m_offset = 0;
  other.m_number = 0;
  other.m_length = 0;
}

CPacketField& CPacketField::operator=(const CPacketField& other) {
  if (this != &other) {
    Assign(static_cast<PacketFieldKind>(other.m_kind), other.m_number, other.Data(), other.m_length);
  }
  return *this;
}

CPacketField& CPacketField::operator=(CPacketField&& other) noexcept {
  if (this != &other) {
    Wipe();
    m_kind = other.m_kind;
    m_offset = other.m_offset;
    m_number = other.m_number;
    m_length = other.m_length;
    m_block = std::move(other.m_block);
    other.m_kind = FIELD_EMPTY;
    other.m_offset = 0;
    other.m_number = 0;
    other.m_length = 0;
  }
  return *this;
}

CPacketField::~CPacketField() { Wipe(); }

void CPacketField::Wipe() {
  if (m_block && m_length <= kWipedFieldBytes) SecureZero(Data(), static_cast<std::size_t>(m_length) + 1);
  m_block.reset();
  m_kind = FIELD_EMPTY;
  m_offset = 0;
  m_number = 0;
  m_length = 0;
}

void CPacketField::Reset() { Wipe(); }

void CPacketField::Assign(PacketFieldKind kind, short number, const void* data, DWORD length) {
  // Build the new block before dropping the old one, so that assigning a
  // field its own data stays safe. Large data copied from a source starts
  // at the source's offset modulo kCopyAlignBytes * 2: source and
  // destination then differ by a multiple of 64, which CopyBytes hands to
  // the C library in one call that runs at full speed (a copy between
  // blocks aligned differently goes in pieces, at about two thirds of it).
  std::unique_ptr<BYTE[]> block;
  std::size_t offset = 0;
  if (kind != FIELD_EMPTY) {
    constexpr std::size_t kAlike = 2 * kCopyAlignBytes;
    const bool place = data && length > kCopyPieceBytes;
    block.reset(new (std::nothrow) BYTE[static_cast<std::size_t>(length) + 1 + (place ? kAlike - 1 : 0)]);
    if (!block) {
      Wipe();
      return;
    }
    if (place) {
      offset = static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(data) -
                                        reinterpret_cast<std::uintptr_t>(block.get())) %
               kAlike;
    }
    BYTE* out = block.get() + offset;
    if (length && data)
      CopyBytes(out, data, length);
    else if (length)
      std::memset(out, 0, length);
    out[length] = 0;
  } else {
    length = 0;
  }
  Wipe();
  m_kind = kind;
  m_offset = static_cast<BYTE>(offset);
  m_number = number;
  m_length = length;
  m_block = std::move(block);
}

void CPacketField::InitByte(short number, BYTE value) { Assign(FIELD_BYTE, number, &value, 1); }

void CPacketField::InitShort(short number, short value) { Assign(FIELD_SHORT, number, &value, sizeof value); }

void CPacketField::InitInt(short number, int value) {
  std::int32_t v = value;
  Assign(FIELD_INT, number, &v, sizeof v);
}

void CPacketField::InitLong(short number, std::int64_t value) { Assign(FIELD_LONG, number, &value, sizeof value); }

void CPacketField::InitBytes(short number, const void* data, DWORD length) {
  Assign(FIELD_BYTES, number, data, data ? length : 0);
}

void CPacketField::InitRaw(short number, const void* data, DWORD length) {
  Assign(FIELD_RAW, number, data, data ? length : 0);
}

void CPacketField::InitString(short number, LPCTSTR text) {
  std::string utf8 = text ? packet_utf::Utf16ToUtf8(text) : std::string();
  Assign(FIELD_BYTES, number, utf8.data(), static_cast<DWORD>(utf8.size()));
  SecureZero(utf8.data(), utf8.size());
}

BYTE* CPacketField::InitBytesToFill(short number, DWORD length) {
  std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[static_cast<std::size_t>(length) + 1]);
  Wipe();
  if (!block) return nullptr;
  block[length] = 0;
  m_kind = FIELD_BYTES;
  m_number = number;
  m_length = length;
  m_block = std::move(block);
  return m_block.get();
}

BYTE CPacketField::GetByte() const {
  if ((m_kind == FIELD_BYTE || m_kind == FIELD_BYTES) && m_length >= 1) return Data()[0];
  return 0;
}

short CPacketField::GetShort() const {
  if (m_kind == FIELD_SHORT && m_length == sizeof(short)) {
    short v;
    std::memcpy(&v, Data(), sizeof v);
    return v;
  }
  if (m_kind == FIELD_BYTES && m_length >= 2) return static_cast<short>(static_cast<std::uint16_t>(GetBE(Data(), 2)));
  return 0;
}

int CPacketField::GetInt() const {
  if (m_kind == FIELD_INT && m_length == sizeof(std::int32_t)) {
    std::int32_t v;
    std::memcpy(&v, Data(), sizeof v);
    return v;
  }
  if (m_kind == FIELD_BYTES && m_length >= 4)
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(GetBE(Data(), 4)));
  return 0;
}

std::int64_t CPacketField::GetLong() const {
  if (m_kind == FIELD_LONG && m_length == sizeof(std::int64_t)) {
    std::int64_t v;
    std::memcpy(&v, Data(), sizeof v);
    return v;
  }
  if (m_kind == FIELD_BYTES && m_length >= 8) return static_cast<std::int64_t>(GetBE(Data(), 8));
  return 0;
}

CString CPacketField::GetString() const {
  if (!m_block || m_length == 0) return CString();
  std::u16string text = packet_utf::Utf8ToUtf16(Data(), m_length);
  return CString(std::move(text));
}

std::unique_ptr<WCHAR[]> CPacketField::GetStringAlloc() const {
  if (!m_block) return nullptr;
  std::u16string text = packet_utf::Utf8ToUtf16(Data(), m_length);
  // UTF-8 never yields more UTF-16 units than bytes, so length + 1 fits.
  std::unique_ptr<WCHAR[]> out(new (std::nothrow) WCHAR[static_cast<std::size_t>(m_length) + 1]);
  if (!out) return nullptr;
  std::memset(out.get(), 0, (static_cast<std::size_t>(m_length) + 1) * sizeof(WCHAR));
  std::memcpy(out.get(), text.data(), text.size() * sizeof(WCHAR));
  return out;
}

WCHAR* CPacketField::GetStringInto(WCHAR* buffer, std::size_t sizeInBytes) const {
  if (!m_block || !buffer) return nullptr;
  if (sizeInBytes < (static_cast<std::size_t>(m_length) + 1) * sizeof(WCHAR)) return nullptr;
  std::memset(buffer, 0, sizeInBytes);
  std::u16string text = packet_utf::Utf8ToUtf16(Data(), m_length);
  std::memcpy(buffer, text.data(), text.size() * sizeof(WCHAR));
  return buffer;
}

// ---- CPacket -------------------------------------------------------------------

CPacket::CPacket() = default;

CPacket::CPacket(short type, HWND window) : m_window(window), m_type(type) {}

bool CPacket::AddField(const CPacketField& field) {
  auto [it, inserted] = m_fields.try_emplace(field.GetNumber(), field);
  (void)it;
  return inserted;
}

bool CPacket::AddField(CPacketField&& field) {
  const short number = field.GetNumber();
  return m_fields.try_emplace(number, std::move(field)).second;
}

CPacketField CPacket::GetField(short number) const {
  auto it = m_fields.find(number);
  return it == m_fields.end() ? CPacketField() : it->second;
}

const CPacketField* CPacket::FindField(short number) const {
  auto it = m_fields.find(number);
  return it == m_fields.end() ? nullptr : &it->second;
}

std::size_t CPacket::GetPayloadSize() const {
  std::size_t total = 0;
  for (const auto& [number, field] : m_fields) total += field.GetWireSize();
  return total;
}

int CPacket::Serialize(BYTE* buffer, std::size_t size) const {
  const std::size_t payload = GetPayloadSize();
  const std::size_t total = kPacketHeaderSize + payload;
  if (!buffer || size < total || payload > 0xFFFFFFFFu) return 0;
  // Only the packet's own bytes are written; what lies past them in the
  // caller's buffer is never sent and is left as it is.
  BYTE* p = buffer;
  *p++ = kPacketMarker;
  PutBE(p, static_cast<std::uint16_t>(m_type), 2);
  p += 2;
  PutBE(p, static_cast<std::uint16_t>(m_id), 2);
  p += 2;
  PutBE(p, payload, 4);
  p += 4;
  for (const auto& [number, field] : m_fields) {
    PutBE(p, static_cast<std::uint16_t>(number), 2);
    PutBE(p + 2, field.GetLength(), 4);
    p += kPacketFieldHeadSize;
    const BYTE* data = field.GetData();
    const DWORD length = field.GetLength();
    bool written = false;
    switch (field.GetKind()) {
      case FIELD_BYTE:
        if (length == 1 && data) *p = data[0], written = true;
        break;
      case FIELD_SHORT:
        if (length == 2) PutBE(p, static_cast<std::uint16_t>(field.GetShort()), 2), written = true;
        break;
      case FIELD_INT:
        if (length == 4) PutBE(p, static_cast<std::uint32_t>(field.GetInt()), 4), written = true;
        break;
      case FIELD_LONG:
        if (length == 8) PutBE(p, static_cast<std::uint64_t>(field.GetLong()), 8), written = true;
        break;
      case FIELD_BYTES:
      case FIELD_RAW:
        if (data) CopyBytes(p, data, length), written = true;
        break;
      default:  // an empty field writes its head only
        break;
    }
    // Data that has no value of its kind goes out as zeros, never as what
    // the buffer held before.
    if (!written && length) std::memset(p, 0, length);
    p += length;
  }
  return 1;
}

ParseResult CPacket::ParseEx(const BYTE* first, const BYTE* end, std::size_t* used) {
  if (!used) return ParseResult::kMalformed;
  *used = 0;
  if (!first || !end || end <= first) {
    // Nothing to read yet: a header is needed.
    *used = 1;
    return ParseResult::kIncomplete;
  }
  const std::size_t available = static_cast<std::size_t>(end - first);
  if (first[0] != kPacketMarker) return ParseResult::kMalformed;

  // Every piece is counted into `used` before it is read; a piece that would
  // end past the available bytes means "incomplete". `used` is 64-bit wide
  // and each step adds at most 2^32, so it cannot wrap.
  std::size_t pos = 1;
  *used = 1;
  auto need = [&](std::size_t width) {
    *used += width;
    return *used <= available;
  };
  if (!need(2)) return ParseResult::kIncomplete;
  m_type = static_cast<short>(static_cast<std::uint16_t>(GetBE(first + pos, 2)));
  pos += 2;
  if (!need(2)) return ParseResult::kIncomplete;
  m_id = static_cast<short>(static_cast<std::uint16_t>(GetBE(first + pos, 2)));
  pos += 2;
  if (!need(4)) return ParseResult::kIncomplete;
  // The payload length is read as a signed remainder: a length with its top
  // bit set is a packet without fields.
  std::int64_t remainder = static_cast<std::int32_t>(static_cast<std::uint32_t>(GetBE(first + pos, 4)));
  pos += 4;

  while (remainder > 0) {
    if (!need(2)) return ParseResult::kIncomplete;
    const short number = static_cast<short>(static_cast<std::uint16_t>(GetBE(first + pos, 2)));
    pos += 2;
    if (!need(4)) return ParseResult::kIncomplete;
    const DWORD length = static_cast<DWORD>(GetBE(first + pos, 4));
    pos += 4;
    if (!need(length)) return ParseResult::kIncomplete;
    // The data is all there: allocation is bounded by the bytes we hold.
    if (m_fields.find(number) == m_fields.end()) {
      CPacketField field;
      field.InitBytes(number, first + pos, length);
      if (field.GetKind() != FIELD_BYTES) return ParseResult::kMalformed;  // out of memory
      m_fields.emplace(number, std::move(field));
    }
    pos += length;
    remainder -= static_cast<std::int64_t>(kPacketFieldHeadSize) + length;
  }
  return ParseResult::kComplete;
}
