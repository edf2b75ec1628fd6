#pragma once
// The coroutine names the task runtime uses. Every compiler we build with knows C++20
// coroutines, but the WebAssembly toolchain's standard library still ships them only as
// <experimental/coroutine>, in std::experimental.
#if __has_include(<coroutine>)
#include <coroutine>
namespace sabora::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
} // namespace sabora::coro
#else
#include <experimental/coroutine>
namespace sabora::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
} // namespace sabora::coro
#endif
