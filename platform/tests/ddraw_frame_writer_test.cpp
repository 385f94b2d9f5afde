// The writer threads of captured frames: bounded, complete, and byte-exact once decoded.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ddraw/frame_pool.h"
#include "ddraw/frame_writer.h"
#include "norv/desktop_test.h"
#include "norv/test_support.h"

namespace {

using norv::ddraw::FrameWriter;
using norv::desktop::Image;

// A frame whose pixels tell its producer and number apart, with every byte of each pixel in use.
Image numbered_frame(int producer, int number) {
  Image image;
  image.width = 37;
  image.height = 11;
  image.pixels.resize(std::size_t(image.width) * std::size_t(image.height));
  // Unsigned products wrap modulo 2^32, so the large factors are well defined; the mask then keeps
  // the low 24 bits and leaves the top byte zero.
  for (std::size_t i = 0; i < image.pixels.size(); ++i)
    image.pixels[i] = ((std::uint32_t(producer) * 7919u + std::uint32_t(number) * 104729u + std::uint32_t(i) * 2654435761u) &
                       0xFFFFFFu);
  return image;
}

// Three producers push 40 frames each through a queue of two while the callback samples the
// queue's length. The test runs once with a single writing thread, where order is checked as well,
// and once with three.
TEST(FrameWriter, ProducersOnSeveralThreadsNeverQueueMoreThanTheBoundAndEveryFrameArrives) {
  constexpr std::size_t kCapacity = 2;
  constexpr int kProducers = 3, kFrames = 40;
  // One writing thread writes each producer's frames in the order handed over; several write
  // side by side, so only the set is sure.
  for (const std::size_t threads : {std::size_t{1}, std::size_t{3}}) {
    SCOPED_TRACE(::testing::Message() << threads << " writing threads");
    std::mutex seen_lock;
    std::vector<std::vector<int>> seen(kProducers);
    std::atomic<std::size_t> most_queued{0};
    // The callback needs the writer that is still being constructed, so it goes through this
    // pointer, which is set before any producer starts.
    FrameWriter* self = nullptr;
    FrameWriter writer(kCapacity, threads, [&](const Image& frame, const std::filesystem::path& path) {
      std::size_t queued = self->queued();
      std::size_t most = most_queued.load();
      // Raises the shared maximum without a lock. A failed exchange reloads most with the stored
      // value, so the loop ends once that is at least as large or this sample has gone in.
      while (queued > most && !most_queued.compare_exchange_weak(most, queued)) {
      }
      // The path is only a label and no file is written: 2/17 stands for frame 17 of producer 2,
      // from which the expected pixels are built again.
      const int producer = std::stoi(path.parent_path().string()), number = std::stoi(path.filename().string());
      EXPECT_EQ(frame.pixels, numbered_frame(producer, number).pixels);
      // Taken after the pixel comparison, so that several writing threads can compare side by side
      // and wait only for the short append.
      std::lock_guard guard(seen_lock);
      seen[std::size_t(producer)].push_back(number);
    });
    self = &writer;
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
      producers.emplace_back([&writer, p] {
        for (int n = 0; n < kFrames; ++n)
          writer.write(std::make_shared<const Image>(numbered_frame(p, n)),
                       std::filesystem::path(std::to_string(p)) / std::to_string(n));
      });
    // The producers have to end before finish, so that no frame is handed over while the queue is
    // being emptied.
    for (std::thread& producer : producers) producer.join();
    writer.finish();
    EXPECT_EQ(writer.queued(), 0u);
    EXPECT_LE(most_queued.load(), kCapacity);
    std::lock_guard guard(seen_lock);
    for (int p = 0; p < kProducers; ++p) {
      std::vector<int> frames = seen[std::size_t(p)];
      if (threads == 1) {
        EXPECT_TRUE(std::is_sorted(frames.begin(), frames.end())) << "producer " << p;
      }
      std::sort(frames.begin(), frames.end());
      std::vector<int> all(kFrames);
      for (int n = 0; n < kFrames; ++n) all[std::size_t(n)] = n;
      // Equality with the full run of 0 to 39 catches a frame written twice as well as one that
      // was lost.
      EXPECT_EQ(frames, all) << "producer " << p;
    }
  }
}

TEST(FrameWriter, PooledFramesFilledOnOneThreadAndWrittenOnOthersKeepTheirPixels) {
  constexpr int kFrames = 60;
  std::atomic<int> written{0};
  FrameWriter writer(2, 3, [&](const Image& frame, const std::filesystem::path& path) {
    EXPECT_EQ(frame.pixels, numbered_frame(0, std::stoi(path.string())).pixels);
    ++written;
  });
  for (int n = 0; n < kFrames; ++n) {
    // A pooled frame comes back holding whatever frame had it last: every pixel is written.
    std::shared_ptr<Image> frame = norv::ddraw::pooled_frame(37, 11);
    ASSERT_EQ(frame->pixels.size(), 37u * 11u);
    frame->pixels = numbered_frame(0, n).pixels;
    // The move gives away this thread's reference, so nothing here can touch the pixels while a
    // writing thread reads them.
    writer.write(std::move(frame), std::to_string(n));
  }
  writer.finish();
  EXPECT_EQ(written.load(), kFrames);
}

TEST(FrameWriter, SavedFramesDecodeToThePixelsHandedOverAndStopWritesTheRestAtOnce) {
  const std::filesystem::path folder = norv::test::fresh_dir("frames");
  std::vector<std::filesystem::path> paths;
  {
    // With room for one waiting frame and two writing threads, six quick frames are likely to
    // leave work outstanding when stop is called.
    FrameWriter writer(1, 2, [](const Image& frame, const std::filesystem::path& path) {
      EXPECT_TRUE(norv::desktop::save_png(frame, path));
    });
    for (int n = 0; n < 6; ++n) {
      paths.push_back(folder / ("frame-" + std::to_string(n) + ".png"));
      writer.write(std::make_shared<const Image>(numbered_frame(9, n)), paths.back());
    }
    writer.stop();
    // After stop the caller writes its frame itself: it is there on return.
    paths.push_back(folder / "late.png");
    writer.write(std::make_shared<const Image>(numbered_frame(9, 6)), paths.back());
    EXPECT_TRUE(std::filesystem::exists(paths.back()));
  }
  // Decoding starts after the writer has gone out of scope. The index doubles as the frame number:
  // late.png is the seventh path, at index 6, and was made from number 6.
  for (std::size_t n = 0; n < paths.size(); ++n) {
    Image loaded;
    ASSERT_TRUE(norv::desktop::load_png(paths[n], &loaded)) << paths[n];
    EXPECT_EQ(loaded.width, 37);
    EXPECT_EQ(loaded.height, 11);
    EXPECT_EQ(loaded.pixels, numbered_frame(9, int(n)).pixels) << paths[n];
  }
  // No temporary file of the saves stays behind, whatever its name.
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    EXPECT_EQ(entry.path().extension(), ".png") << entry.path();
    ++files;
  }
  // Together with the decoding above, an equal count means that the seven expected images are all
  // the folder holds.
  EXPECT_EQ(files, paths.size());
}

}  // namespace
