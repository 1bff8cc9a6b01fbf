// Packet codec throughput: serialize and parse of a small (ping-sized), a
// typical (chat message) and a 150 KB (photo) packet, in bytes per second,
// next to a plain memcpy of the same bytes, which bounds what any codec can
// do. Also the stream cutter taking a 150 KB packet in 4 KB reads.
//
// The closing table pairs each side with memcpy of the same bytes at 150
// bytes, 15 KB and 150 KB: parse (goal at 150 KB: within 2 times memcpy;
// a small packet's two allocations weigh more than its bytes), serialize
// into the transport's whole send buffer (within 2 times from 15 KB: only
// the bytes sent are written; at 150 bytes walking the fields weighs more
// than the bytes, so that row has no goal), and the stream cutter kept from
// packet to packet as the transport keeps it, each packet handled and let
// go before the next read as the transport does (within 3 times from 15 KB:
// the field's data is copied once, from the read into the field, and wiped
// when the packet is let go if it is small enough to be a text: up to
// CPacketField::kWipedFieldBytes). The send buffer places a packet so its large
// field lands at the same page offset as its source (net/send_buffer.h): at
// the same start as the field, it landed where the C library's copy runs
// 15-35 times slower.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "net/packet.h"
#include "net/packet_stream.h"
#include "net/packet_types.h"
#include "net/send_buffer.h"
#include "support/ratio_table.h"

namespace {

CPacket MakePacket(int kind) {
  CPacket p(PKT_MESSAGE, nullptr);
  p.SetId(42);
  CPacketField f;
  switch (kind) {
    case 0:  // small: a ping
      p.SetType(PKT_PING);
      break;
    case 1:  // typical: a chat message
      f.InitByte(1, 1);
      p.AddField(f);
      f.InitString(2, u"alice");
      p.AddField(f);
      f.InitByte(3, 1);
      p.AddField(f);
      f.InitString(4, u"bob");
      p.AddField(f);
      f.InitShort(6, 1);
      p.AddField(f);
      f.InitString(8, u"See you at eight at the usual place? Bring the photos from Sunday :)");
      p.AddField(f);
      break;
    default: {                          // 150 KB photo
      std::vector<BYTE> photo(150000);  // 150 KB, inside the 153600-byte limit
      for (std::size_t i = 0; i < photo.size(); ++i) photo[i] = static_cast<BYTE>(i * 31);
      f.InitShort(1, 1);
      p.AddField(f);
      f.InitBytes(2, photo.data(), static_cast<DWORD>(photo.size()));
      p.AddField(f);
      f.InitShort(4, 1);
      p.AddField(f);
      break;
    }
  }
  return p;
}

std::vector<BYTE> Wire(const CPacket& p) {
  std::vector<BYTE> out(p.GetTotalSize());
  p.Serialize(out.data(), out.size());
  return out;
}

void BM_Serialize(benchmark::State& state) {
  const CPacket p = MakePacket(static_cast<int>(state.range(0)));
  std::vector<BYTE> buffer(p.GetTotalSize());
  for (auto _ : state) {
    benchmark::DoNotOptimize(p.Serialize(buffer.data(), buffer.size()));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * buffer.size()));
}

void BM_Parse(benchmark::State& state) {
  const std::vector<BYTE> wire = Wire(MakePacket(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    CPacket p;
    std::size_t used = 0;
    benchmark::DoNotOptimize(p.ParseEx(wire.data(), wire.data() + wire.size(), &used));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * wire.size()));
}

// The peer: copying the same bytes, what the serializer and parser cannot beat.
void BM_Memcpy(benchmark::State& state) {
  const std::vector<BYTE> wire = Wire(MakePacket(static_cast<int>(state.range(0))));
  std::vector<BYTE> out(wire.size());
  for (auto _ : state) {
    std::memcpy(out.data(), wire.data(), wire.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * wire.size()));
}

// The send path as the transport runs it: into the transport's send buffer.
void BM_SerializeIntoSendBuffer(benchmark::State& state) {
  const CPacket p = MakePacket(static_cast<int>(state.range(0)));
  SendBuffer buffer(kMaxPacketSize);
  for (auto _ : state) {
    benchmark::DoNotOptimize(buffer.Serialize(p));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * p.GetTotalSize()));
}

// The receive path: a packet arriving in reads of range(1) bytes.
void BM_StreamCut(benchmark::State& state) {
  const std::vector<BYTE> wire = Wire(MakePacket(static_cast<int>(state.range(0))));
  const std::size_t chunk = static_cast<std::size_t>(state.range(1));
  for (auto _ : state) {
    CPacketStream stream;
    CPacket p;
    for (std::size_t i = 0; i < wire.size(); i += chunk) {
      stream.Append(wire.data() + i, std::min(chunk, wire.size() - i));
      while (stream.Next(p) == CPacketStream::Result::kPacket) {
      }
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * wire.size()));
}

// Arguments: 0 small, 1 typical, 2 150 KB.
BENCHMARK(BM_Serialize)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_Parse)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_Memcpy)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_SerializeIntoSendBuffer)->Arg(0)->Arg(1);
BENCHMARK(BM_StreamCut)->Args({2, 1024})->Args({2, 4096})->Args({1, 1});

// A packet of exactly `total` bytes on the wire: one bytes field.
CPacket PacketOfSize(std::size_t total) {
  CPacket p(PKT_MESSAGE, nullptr);
  p.SetId(7);
  std::vector<BYTE> data(total - kPacketHeaderSize - kPacketFieldHeadSize);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<BYTE>(i * 31);
  CPacketField f;
  f.InitBytes(1, data.data(), static_cast<DWORD>(data.size()));
  p.AddField(f);
  return p;
}

void RegisterComparisons() {
  using bench_support::Goal;
  struct Size {
    const char* name;
    std::size_t bytes;
  };
  for (const Size& size : {Size{"150 B", 150}, Size{"15 KB", 15000}, Size{"150 KB", 150000}}) {
    auto packet = std::make_shared<const CPacket>(PacketOfSize(size.bytes));
    auto wire = std::make_shared<const std::vector<BYTE>>(Wire(*packet));
    auto out = std::make_shared<std::vector<BYTE>>(kMaxPacketSize);
    auto sendBuffer = std::make_shared<SendBuffer>(kMaxPacketSize);
    auto memcpyPeer = [wire, out](std::int64_t reps) {
      for (std::int64_t i = 0; i < reps; ++i) {
        std::memcpy(out->data(), wire->data(), wire->size());
        benchmark::ClobberMemory();
      }
    };
    bench_support::Compare(
        std::string("parse ") + size.name + " / memcpy",
        [wire](std::int64_t reps) {
          for (std::int64_t i = 0; i < reps; ++i) {
            CPacket p;
            std::size_t used = 0;
            benchmark::DoNotOptimize(p.ParseEx(wire->data(), wire->data() + wire->size(), &used));
          }
        },
        memcpyPeer, size.bytes == 150000 ? Goal::kAtMost : Goal::kNone, 2.0,
        size.bytes == 150000 ? "one copy into a block placed alike to the wire; a picture's size, freed unwiped" : "");
    bench_support::Compare(
        std::string("serialize ") + size.name + " into the send buffer / memcpy",
        [packet, sendBuffer](std::int64_t reps) {
          for (std::int64_t i = 0; i < reps; ++i) {
            benchmark::DoNotOptimize(sendBuffer->Serialize(*packet));
            benchmark::ClobberMemory();
          }
        },
        memcpyPeer, size.bytes >= 15000 ? Goal::kAtMost : Goal::kNone, 2.0,
        size.bytes >= 15000 ? "" : "a small packet: walking its fields weighs more than its bytes");
    // One cutter for every packet, fed in 4 KB reads, as the transport does.
    auto stream = std::make_shared<CPacketStream>();
    bench_support::Compare(
        std::string("stream cutter, reused, ") + size.name + " / memcpy",
        [wire, stream](std::int64_t reps) {
          for (std::int64_t r = 0; r < reps; ++r) {
            for (std::size_t i = 0; i < wire->size(); i += 4096) {
              stream->Append(wire->data() + i, std::min<std::size_t>(4096, wire->size() - i));
              for (;;) {
                CPacket p;  // each packet its own, freed once handled
                if (stream->Next(p) != CPacketStream::Result::kPacket) break;
                benchmark::DoNotOptimize(p);
              }
            }
          }
        },
        memcpyPeer, size.bytes >= 15000 ? Goal::kAtMost : Goal::kNone, 3.0,
        size.bytes >= 15000 ? (size.bytes <= CPacketField::kWipedFieldBytes
                                   ? "one copy, from the read into the field, and the field's wipe"
                                   : "one copy, from the read into the field; a picture's size, not wiped")
                            : "");
  }
}

}  // namespace

int main(int argc, char** argv) {
  RegisterComparisons();
  return bench_support::Main(argc, argv, "bench_packet_codec");
}
