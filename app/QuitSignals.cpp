/*
 * Turns SIGINT and SIGTERM into one process-wide flag that the handler sets and callers poll;
 * nothing here clears it again.
 */
#include "app/QuitSignals.h"

#include <SDL.h>

#include <atomic>
#include <signal.h>

namespace app {

namespace {

std::atomic<bool> s_quit{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler may only touch a lock-free flag");

void HandleQuitSignal(int /*signal*/) { s_quit.store(true, std::memory_order_relaxed); }

} // namespace

void InstallQuitSignals()
{
    // SDL reads this hint while it initialises, so it has to be set before then.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    struct sigaction action {};
    action.sa_handler = HandleQuitSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool QuitSignalled() { return s_quit.load(std::memory_order_relaxed); }

} // namespace app
