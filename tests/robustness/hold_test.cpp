// The input's hold on a pushed sample, and the check of a sample's bytes at its hand-out, taken on
// their own: the engine hands out the pieces of one sample after another, in the order of the
// file, and so reaches neither a second hold nor a sample that does not add up.

#include <gmock/gmock.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "api/parser_record.h"
#include "tests/support/fake_host.h"

namespace test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

template <typename Function>
Function Service(FakeHost& fake, const char* name) {
  return reinterpret_cast<Function>(FakeHost::Lookup(&fake, name));
}

// The fake host's services, which count the blocks and keep the messages.
Host HostOf(FakeHost& fake) {
  Host host{};
  host.callbacks.context = &fake;
  host.callbacks.malloc_ex = Service<MP4DemuxCallbacks::Allocator>(fake, "malloc_ex");
  host.callbacks.free_ex = Service<MP4DemuxCallbacks::Releaser>(fake, "free_ex");
  host.callbacks.err_printf_ex = Service<MP4DemuxCallbacks::Printer>(fake, "err_printf_ex");
  FillDefaultCallbacks(&host.callbacks);
  return host;
}

// A push parser of a movie, whose input stands at its media data with the bytes read.
class Hold : public testing::Test {
 protected:
  void SetUp() override {
    const std::string name =
        NarrowName(fake.AddFile("a.mp4", Movie({{.samples = Samples(2, 100)}})));
    list = BuildFileList(host, std::string_view(name));
    ASSERT_TRUE(list.files && OpenAllListFiles(host, list));
    parser.emplace(host, list, dummy, mp4dmux_parser_settings{});
    ASSERT_TRUE(parser->Init());
    ASSERT_TRUE(parser->input.SetPosition(0, list.files[0].mediaDataStart));
    bytes = parser->input.Buffered();
    ASSERT_GE(bytes.size(), 200u);
  }

  FakeHost fake{BackEnd::kPlainFiles};  // the last to go, as it checks that all blocks are back
  Host host = HostOf(fake);
  FileList list;
  MP4DataDeliverer dummy;
  std::optional<MP4ParserRecord> parser;
  std::span<const uint8_t> bytes;
};

TEST_F(Hold, KeepsTheSampleThatItHoldsWhenAnotherBegins) {
  ParserInput& input = parser->input;
  SampleBuffer video;
  SampleBuffer sound;
  ASSERT_TRUE(input.Hold(bytes.first(10), true, video));
  EXPECT_FALSE(input.Hold(bytes.subspan(50, 10), true, sound));  // to be gathered instead
  EXPECT_TRUE(input.Holds(video));
  EXPECT_FALSE(input.Holds(sound));

  input.Advance(10);
  ASSERT_TRUE(input.Hold(input.Buffered().first(30), false, video));
  const std::span<const uint8_t> held = input.EndHold(30);
  EXPECT_EQ(held.data(), bytes.data());
  EXPECT_EQ(held.size(), 40u);
}

// Pieces that lie where the input stands add up to the sample, held or gathered. Pieces that do not
// leave bytes out: the sample fails with a message, the host is not sent past it, and the input
// fails until it is positioned again.
TEST_F(Hold, HandsOutOnlyASampleWhoseBytesAddUp) {
  const Bytes elsewhere = Fill(30, 7);
  const struct {
    const char* name;
    size_t moved;  // by the input between the two pieces
    const uint8_t* last;
    bool whole;
  } cases[] = {
      {"held", 10, bytes.data() + 10, true},
      {"gathered, the last piece elsewhere", 10, elsewhere.data(), true},
      {"held, the cursor not moved on", 0, bytes.data(), false},
      {"gathered, the cursor not moved on", 0, elsewhere.data(), false},
  };
  for (const auto& [name, moved, last, whole] : cases) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(parser->input.SetPosition(0, list.files[0].mediaDataStart));
    Receiver receiver(fake, false);
    MP4StreamSlot slot;
    slot.bufstream = &receiver;
    MP4DataDeliverer deliverer(*parser, slot);

    ASSERT_EQ(deliverer.Deliver(bytes.data(), 10, 0, 40, 1, MP4_DELIVER_SAMPLE_START),
              MP4_STATUS_OK);
    parser->input.Advance(moved);
    const Status status = deliverer.Deliver(last, 30, 0, 40, 1, MP4_DELIVER_SAMPLE_END);
    if (whole) {
      EXPECT_EQ(status, MP4_STATUS_OK);
      EXPECT_THAT(fake.TakeMessages(), IsEmpty());
      const Bytes expected = Cat(Bytes(bytes.begin(), bytes.begin() + 10), Bytes(last, last + 30));
      EXPECT_THAT(BytesOf(receiver.samples), ElementsAre(expected));
    } else {
      EXPECT_EQ(status, MP4_STATUS_DELIVERY_FAILED);
      EXPECT_THAT(fake.TakeMessages(),
                  ElementsAre("Unable to hand out a sample of 40 bytes, of which 30 are at hand"));
      EXPECT_THAT(receiver.samples, IsEmpty());
      EXPECT_TRUE(parser->input.error);
    }
  }
}

}  // namespace
}  // namespace test
