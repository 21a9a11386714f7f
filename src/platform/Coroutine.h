// Coroutine: one spelling of the C++20 coroutine library for every toolchain we build with.
//
// GCC 12 ships <coroutine>; the web toolchain (clang 14 with its libc++) has only
// <experimental/coroutine>. Game code writes mobrix::co::coroutine_handle and never includes
// either header itself.
#pragma once

#if __has_include(<coroutine>) && !defined(MOBRIX_FORCE_EXPERIMENTAL_COROUTINE)
#include <coroutine>
namespace mobrix::co {
using std::coroutine_handle;
using std::noop_coroutine;
using std::suspend_always;
using std::suspend_never;
}  // namespace mobrix::co
#else
#include <experimental/coroutine>
namespace mobrix::co {
using std::experimental::coroutine_handle;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace mobrix::co
#endif
