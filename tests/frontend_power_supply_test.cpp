/*
 * Builds throwaway folder trees shaped like the kernel's power-supply class and checks what
 * onBattery() answers for each. Every tree is made by makeClass(), handed over by path and removed
 * after its check, so the results don't depend on the machine's real supplies. The root's choice
 * is tested apart, on plain strings.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "frontend/power_supply.h"

using namespace skyvale;

namespace {

// A power-supply class of its own: supply name -> {type, online (empty: no such file)}.
struct Supply {
    const char* type;
    const char* online;
};

std::filesystem::path makeClass(const std::string& name, const std::map<std::string, Supply>& supplies)
{
    // The process id and the case name keep test processes running at once out of each other's
    // folders.
    const std::filesystem::path root = std::filesystem::temp_directory_path() /
                                       ("skyvale-power-" + std::to_string(getpid()) + "-" + name);
    // A folder left by an earlier process with the same id would add its supplies to this case.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    for (const auto& [supply, s] : supplies) {
        std::filesystem::create_directory(root / supply);
        std::ofstream(root / supply / "type") << s.type << "\n";
        // Tests the first character, so "" writes no file while "0" writes one; a null pointer
        // would crash here.
        if (*s.online)
            std::ofstream(root / supply / "online") << s.online << "\n";
    }
    return root;
}

} // namespace

TEST(PowerSupply, OnBatteryOnlyWithABatteryAndNoChargerOnline)
{
    // In usb-online the mains reads 0 but USB reads 1, so false is expected: one charger online is
    // enough. In peripheral-only the name contains "battery", but the type decides.
    const struct {
        const char* name;
        std::map<std::string, Supply> supplies;
        bool onBattery;
    } cases[] = {
        {"discharging", {{"BAT0", {"Battery", ""}}, {"AC", {"Mains", "0"}}}, true},
        {"battery-alone", {{"BAT0", {"Battery", ""}}}, true},
        {"mains-online", {{"BAT0", {"Battery", ""}}, {"AC", {"Mains", "1"}}}, false},
        {"usb-online", {{"BAT1", {"Battery", ""}}, {"ucsi-source-psy-1", {"USB", "1"}}, {"AC", {"Mains", "0"}}}, false},
        {"usb-offline", {{"BAT1", {"Battery", ""}}, {"ucsi-source-psy-1", {"USB", "0"}}}, true},
        {"no-battery", {{"AC", {"Mains", "0"}}}, false},
        {"peripheral-only", {{"hidpp_battery_0", {"Wireless", ""}}}, false},
        {"empty", {}, false},
    };
    for (const auto& c : cases) {
        const std::filesystem::path root = makeClass(c.name, c.supplies);
        // EXPECT, not ASSERT, so a failing case still reaches its clean-up and the later cases
        // run.
        EXPECT_EQ(onBattery(root.string()), c.onBattery) << c.name;
        std::filesystem::remove_all(root);
    }
    // A class that is not there or cannot be read, or a battery whose type cannot be read,
    // counts as mains (the process may be root: the unreadable is what no one can read).
    EXPECT_FALSE(onBattery("/nonexistent/power_supply"));
    const std::filesystem::path notAFolder = makeClass("not-a-folder", {}) / "file";
    std::ofstream(notAFolder) << "Battery\n";
    EXPECT_FALSE(onBattery(notAFolder.string()));
    std::filesystem::remove_all(notAFolder.parent_path());
    const std::filesystem::path unreadable = makeClass("unreadable-type", {});
    // A folder stands where the type file belongs: reading it fails even for root, whom permission
    // bits wouldn't stop.
    std::filesystem::create_directories(unreadable / "BAT0" / "type");
    EXPECT_FALSE(onBattery(unreadable.string()));
    std::filesystem::remove_all(unreadable);
}

TEST(PowerSupply, TheRootIsTheVariableWhenSetElseTheKernelsClass)
{
    EXPECT_EQ(powerSupplyRoot(nullptr), "/sys/class/power_supply");
    // A variable set to nothing counts as unset.
    EXPECT_EQ(powerSupplyRoot(""), "/sys/class/power_supply");
    EXPECT_EQ(powerSupplyRoot("/tmp/supplies"), "/tmp/supplies");
}
