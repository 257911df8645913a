// A growable stack of records on the heap, for the PGN reader and writer: the lines they
// are in the middle of, however deeply variations nest, without recursion.
#pragma once

#include <cstdlib>

#include "protocol/log.h"

namespace varnholt::games {

constexpr int FRAME_STACK_INITIAL = 16;

template <typename Frame>
struct FrameStack {
  Frame* frames;
  int count;
  int capacity;
};

// The new top record, not yet filled. The records move when the stack grows, so a
// reference to one is good only until the next push.
template <typename Frame>
Frame& pushFrame(FrameStack<Frame>& stack) {
  if (stack.count == stack.capacity) {
    int capacity = stack.capacity == 0 ? FRAME_STACK_INITIAL : 2 * stack.capacity;
    void* block = std::realloc(stack.frames, static_cast<size_t>(capacity) * sizeof(Frame));
    if (block == nullptr) protocol::exitOutOfMemory();
    stack.frames = static_cast<Frame*>(block);
    stack.capacity = capacity;
  }
  return stack.frames[stack.count++];
}

template <typename Frame>
Frame& topFrame(FrameStack<Frame>& stack) {
  return stack.frames[stack.count - 1];
}

template <typename Frame>
void releaseFrames(FrameStack<Frame>& stack) {
  std::free(stack.frames);
  stack.frames = nullptr;
  stack.count = stack.capacity = 0;
}

}  // namespace varnholt::games
