/*
 * Checks that one process shares a single lock per data folder, that a second process is refused
 * while the first holds it, and that a folder which can't be made gives an error. Each test works
 * in a TempDir of its own, so no lock carries over between them. The two-process test forks a
 * holder and waits for its word over a pipe.
 */
#include "engine/platform/DataFolderLock.h"

#include "PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace engine {
namespace {

using platform_test::TempDir;

TEST(DataFolderLockTest, OneProcessSharesOneLockPerFolderHoweverItIsNamed)
{
    TempDir dir;
    auto first = DataFolderLock::Acquire(dir.Path());
    // `sub/..` differs as text but names the same folder, so a lookup by raw path text would fail
    // here.
    auto second = DataFolderLock::Acquire(dir / "sub" / "..");
    ASSERT_TRUE(first) << first.Error();
    ASSERT_TRUE(second) << second.Error();
    EXPECT_EQ(first.Value().get(), second.Value().get());
    EXPECT_TRUE(std::filesystem::exists(dir / DataFolderLock::FileName));
}

// A holder in another process refuses the lock, named by its process id, until it ends, however
// it ends: the lock goes with the process, so a killed game frees its folder.
TEST(DataFolderLockTest, AnotherProcessIsRefusedUntilTheHolderEndsEvenByAKill)
{
    TempDir dir;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        auto lock = DataFolderLock::Acquire(dir.Path());
        const char ok = lock ? '1' : '0';
        // The byte goes out only once Acquire has returned, so the parent's blocking read orders
        // the two processes.
        [[maybe_unused]] const ssize_t sent = ::write(ready[1], &ok, 1);
        ::pause();
        ::_exit(0);
    }
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, '1');

    auto refused = DataFolderLock::Acquire(dir.Path());
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.Error(), "the data folder " + dir.Path().string() + " is in use by another game (process " +
                                   std::to_string(holder) + ")");

    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    // waitpid has returned, so the holder is gone; straight after kill it might still be running.
    auto freed = DataFolderLock::Acquire(dir.Path());
    EXPECT_TRUE(freed) << freed.Error();
}

TEST(DataFolderLockTest, AFolderThatCannotBeCreatedIsRefusedWithTheReason)
{
    TempDir dir;
    // A plain file in the place of a parent folder stops creation even for root.
    std::fclose(std::fopen((dir / "file").c_str(), "w"));
    auto lock = DataFolderLock::Acquire(dir / "file" / "data");
    ASSERT_FALSE(lock);
    EXPECT_NE(lock.Error().find("cannot be created"), std::string::npos) << lock.Error();
}

} // namespace
} // namespace engine
