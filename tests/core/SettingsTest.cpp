/*
 * Tests Settings. Built-in defaults answer Get until a key is Set, Reset returns a key to its
 * default, and StoredValues exports only explicitly set values. LoadValues replaces all stored
 * values, and concurrent Set and Get calls keep the last write.
 */
#include "core/Settings.h"

#include <gtest/gtest.h>

#include <thread>

namespace orvane {
namespace {

TEST(Settings, ValuesOverrideDefaultsUntilReset)
{
    Settings s;
    // The default answers Get, yet HasValue stays false because nothing was set.
    EXPECT_EQ(s.Get(settings_keys::UserName), "admin");
    EXPECT_EQ(s.DefaultPassword(), "qilto");
    EXPECT_EQ(s.Get("Unknown/Key"), "");
    EXPECT_FALSE(s.HasValue(settings_keys::UserName));

    s.Set(settings_keys::UserName, "operator");
    // The DefaultUserName accessor follows the stored value, while Default always returns the
    // built-in one.
    EXPECT_EQ(s.DefaultUserName(), "operator");
    EXPECT_EQ(s.Default(settings_keys::UserName), "admin");
    s.Reset(settings_keys::UserName);
    EXPECT_EQ(s.DefaultUserName(), "admin");

    // RegisterDefault adds a default for a key that has no built-in one.
    s.RegisterDefault("Discovery/Targets", "127.0.0.1");
    EXPECT_EQ(s.Get("Discovery/Targets"), "127.0.0.1");
}

TEST(Settings, LoadAndStoreRoundTripOnlyStoredValues)
{
    Settings s;
    s.Set(settings_keys::Password, "changed");
    Settings::ValueMap stored = s.StoredValues();
    ASSERT_EQ(stored.size(), 1u);  // defaults are not persisted
    EXPECT_EQ(stored.at(std::string(settings_keys::Password)), "changed");

    Settings other;
    other.Set("Stale/Key", "x");
    // LoadValues replaces the stored values instead of merging, so Stale/Key disappears.
    other.LoadValues(stored);
    EXPECT_EQ(other.DefaultPassword(), "changed");
    EXPECT_FALSE(other.HasValue("Stale/Key"));
}

TEST(Settings, ConcurrentReadersAndWriters)
{
    Settings s;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&s, t] {
            for (int i = 0; i < 2000; ++i) {
                if (t % 2)
                    s.Set("K", std::to_string(i));
                else
                    (void)s.Get("K");
            }
        });
    }
    for (auto& th : threads)
        th.join();
    // Threads 1 and 3 both end by writing "1999", so the final value is the same whatever the
    // interleaving.
    EXPECT_EQ(s.Get("K"), "1999");
}

}  // namespace
}  // namespace orvane
