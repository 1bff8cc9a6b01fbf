// Packet codec throughput: serialize and parse of a small (ping-sized), a
// typical (chat message) and a 150 KB (photo) packet, in bytes per second,
// next to a plain memcpy of the same bytes, which bounds what any codec can
// do. Also the stream cutter taking a 150 KB packet in 4 KB reads.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "net/packet.h"
#include "net/packet_stream.h"
#include "net/packet_types.h"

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
    default: {  // 150 KB photo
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
    benchmark::DoNotOptimize(p.Parse(wire.data(), wire.data() + wire.size(), &used));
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

// The send path as the transport runs it: into the whole 153600-byte send
// buffer, which Serialize zero-fills first.
void BM_SerializeIntoSendBuffer(benchmark::State& state) {
  const CPacket p = MakePacket(static_cast<int>(state.range(0)));
  std::vector<BYTE> buffer(kMaxPacketSize);
  for (auto _ : state) {
    benchmark::DoNotOptimize(p.Serialize(buffer.data(), buffer.size()));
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

}  // namespace

BENCHMARK_MAIN();
