// The relay's reusable buffers: a plug-in's replacement is adopted with its real room, and
// a finished connection leaves zero-filled memory for the next one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "core/engine_alloc.h"
#include "net/relay_buffer.h"

namespace {

bool AllZero(const uint8_t* data, int length) {
  return std::all_of(data, data + length, [](uint8_t byte) { return byte == 0; });
}

TEST(RelayBuffer, AdoptsTheRoomOfAPluginsReplacement) {
  RelayBuffer buffer;
  ASSERT_TRUE(buffer.Reserve(16384));
  EXPECT_EQ(buffer.size, 16384);
  // What a plug-in does under the buffer contract: a new engine block in place of the old.
  auto* replacement = static_cast<uint8_t*>(EngineAlloc(5000));
  ASSERT_NE(replacement, nullptr);
  EngineFree(buffer.data);
  buffer.data = replacement;
  buffer.Adopt();
  EXPECT_EQ(buffer.size, 5000);
  // Growing keeps the content and zero-fills the added room.
  std::memset(buffer.data, 0xAB, 5000);
  ASSERT_TRUE(buffer.Reserve(20000));
  EXPECT_EQ(buffer.size, 20000);
  EXPECT_EQ(buffer.data[4999], 0xAB);
  EXPECT_TRUE(AllZero(buffer.data + 5000, 15000));
}

TEST(RelayBuffer, WipeClearsWhatAConnectionWrote) {
  RelayBuffer buffer;
  ASSERT_TRUE(buffer.Reserve(4096));
  std::memset(buffer.data, 0x5C, 300);
  buffer.NoteUsed(300);
  std::memset(buffer.data, 0x5C, 100);
  buffer.NoteUsed(100);  // a shorter write does not lower the mark
  buffer.Wipe();
  EXPECT_TRUE(AllZero(buffer.data, buffer.size));
  EXPECT_EQ(buffer.used, 0);
}

// A plug-in may hand back a buffer it kept from earlier calls: none of its bytes are known,
// so a wipe clears all of it, and never reaches past it.
TEST(RelayBuffer, AReplacementIsWipedWhole) {
  for (size_t replacementSize : {size_t{64}, size_t{20000}}) {
    SCOPED_TRACE(replacementSize);
    RelayBuffer buffer;
    ASSERT_TRUE(buffer.Reserve(8192));
    buffer.NoteUsed(100);
    auto* kept = static_cast<uint8_t*>(EngineAlloc(replacementSize));
    ASSERT_NE(kept, nullptr);
    std::memset(kept, 0x77, replacementSize);  // earlier output
    EngineFree(buffer.data);
    buffer.data = kept;
    buffer.Adopt();
    buffer.NoteUsed(10);
    buffer.Wipe();  // the sanitizer build checks it stays inside the block
    EXPECT_TRUE(AllZero(buffer.data, buffer.size));
    // Growing in place keeps what is known: the mark of the grown block stays.
    buffer.NoteUsed(5);
    ASSERT_TRUE(buffer.Reserve(static_cast<int>(replacementSize) + 4096));
    EXPECT_EQ(buffer.used, 5);
  }
}

}  // namespace
