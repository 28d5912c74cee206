/*
 * Tests two byte buffers. The simple buffer moves the remaining bytes to the front on each
 * extraction and reports the removed count through OnBytesRemoved. The managed buffer leaves
 * consumed bytes in place and advances an unread start until 32768 bytes have been consumed, then
 * packs the rest to the front.
 */
#include <gtest/gtest.h>

#include "net/NetErrors.h"
#include "net/TNetManagedBuffer.h"
#include "net/TNetSimpleBuffer.h"

namespace {

// Bytes cycle through 'a' to 'z' (index 27 gives 'b'), so neighbouring offsets hold different
// bytes and any shift shows up.
std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<char>('a' + i % 26);
  }
  return bytes;
}

TEST(NetSimpleBuffer, ConsumeMovesTheRestToTheFrontAndReportsTheCount) {
  net::TNetSimpleBuffer buffer;
  std::size_t removed = 0;
  buffer.OnBytesRemoved = [&](net::TNetSimpleBuffer&, std::size_t count) { removed += count; };
  buffer.Append("hello world", 11);
  EXPECT_EQ(buffer.ExtractText(6), "hello ");
  EXPECT_EQ(std::string(buffer.Memory(), buffer.Length()), "world");
  EXPECT_EQ(removed, 6u);
  // Five bytes remain, so asking for six raises, and the buffer keeps all five, as the check after
  // the catch shows.
  try {
    buffer.ExtractText(6);
    FAIL() << "no error raised";
  } catch (const net::ENetNotEnoughDataInBuffer& error) {
    EXPECT_STREQ(error.what(), "Not enough data in buffer.");
  }
  EXPECT_EQ(buffer.Length(), 5u);
}

TEST(NetManagedBuffer, ConsumedBytesStayInPlaceUntil32768ThenThePackMovesTheRest) {
  const std::string bytes = Pattern(40000);
  net::TNetManagedBuffer queue;
  queue.Append(bytes.data(), bytes.size());

  queue.Consume(1000);
  EXPECT_EQ(queue.UnreadStart(), 1000u);
  EXPECT_EQ(queue.Length(), 39000u);
  EXPECT_EQ(queue.Memory()[0], bytes[1000]);
  queue.SetPosition(0);
  char first = 0;
  queue.Read(&first, 1);
  EXPECT_EQ(first, bytes[1000]);  // positions count from the unread start

  // Adding the 1000 consumed earlier makes exactly 32768, the point where the pack happens.
  queue.Consume(31768);  // 32768 consumed in all: packed
  EXPECT_EQ(queue.UnreadStart(), 0u);
  EXPECT_EQ(std::string(queue.Memory(), queue.Length()), bytes.substr(32768));

  // Consuming everything also resets the unread start to zero.
  queue.Consume(queue.Length());
  EXPECT_EQ(queue.Length(), 0u);
  EXPECT_EQ(queue.UnreadStart(), 0u);
}

}  // namespace
