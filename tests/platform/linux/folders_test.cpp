/*
 * Tests LinuxFolders against the real system and against environments each test sets up through
 * EnvGuard and scratch folders. The temporary folder is the most tested path: XDG_RUNTIME_DIR is
 * used only when it is an absolute, existing, non-link directory open to its owner alone.
 * Otherwise a folder named after the effective user id is found or made in TMPDIR, which means
 * /tmp when not absolute, and an empty result stands for refusal. A fresh LinuxFolders is built
 * after every environment change, and each check relies only on what it returns and on the modes
 * lstat reports.
 */
#include "env_guard.h"
#include "platform/linux/linux_platform.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {
namespace {

using linuxos::LinuxFolders;
using testing::EnvGuard;
using testing::TempFolder;

// The running program as the system itself names it.
TEST(Folders, ExePathIsTheProgramProcNamesForUs) {
    // std::filesystem::equivalent follows links and compares file identity, so the link the kernel
    // keeps for the running program must resolve to the same file as exePath().
    EXPECT_TRUE(std::filesystem::equivalent(LinuxFolders().exePath(), "/proc/self/exe"));
}

TEST(Folders, ProgramFilesIsUsr) {
    EXPECT_EQ(LinuxFolders().programFilesFolder(), "/usr");
}

// lstat reports a link's own mode rather than its target's, and 0 for a missing entry, so a
// missing entry fails every mode and S_ISDIR check below.
mode_t modeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

// For example, effective user id 1000 gives "velmora-player-1000", the per-user folder name the
// tests expect in TMPDIR.
std::string ownFolderName() {
    return "velmora-player-" + std::to_string(::geteuid());
}

TEST(TempFolder, XdgRuntimeDirWhenItIsAPrivateFolderOfOurs) {
    TempFolder scratch; // made with mode 0700
    // scratch.path() ends in a slash, so names are appended directly; the blank checks that paths
    // with spaces are taken as they are.
    const std::string runtime = scratch.path() + "run time";
    ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
    EnvGuard tmpdir("TMPDIR", scratch.path());
    // Zero, one and two trailing slashes must all come back as exactly one slash.
    for (const std::string& value : {runtime, runtime + "/", runtime + "//"}) {
        EnvGuard xdg("XDG_RUNTIME_DIR", value);
        EXPECT_EQ(LinuxFolders().tempFolder(), runtime + "/") << value;
    }
    // Shows that the TMPDIR fallback was not taken, not even as a side effect of checking.
    EXPECT_FALSE(std::filesystem::exists(scratch.path() + ownFolderName())) << "nothing made in TMPDIR";
}

TEST(TempFolder, AnUnsafeXdgRuntimeDirIsPassedOverForAFolderOfOursInTmpdir) {
    TempFolder scratch;
    const std::string base = scratch.path();
    ASSERT_EQ(::mkdir((base + "open").c_str(), 0755), 0);
    // mkdir's mode is reduced by the umask, so chmod sets the exact bits and group or other access
    // is really present.
    ASSERT_EQ(::chmod((base + "open").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((base + "group").c_str(), 0750), 0);
    ASSERT_EQ(::chmod((base + "group").c_str(), 0750), 0);
    ASSERT_EQ(::mkdir((base + "good").c_str(), 0700), 0);
    // The link points at a private folder, yet it must still be passed over because the entry
    // itself is a link.
    ASSERT_EQ(::symlink((base + "good").c_str(), (base + "link").c_str()), 0);
    std::ofstream(base + "file") << "x";
    // Unset, empty, relative, missing, open to others, open to the group, a link with and without
    // a trailing slash, and a plain file; the trailing slash makes path lookup follow the link, so
    // that spelling must not let it through either.
    const std::optional<std::string> values[] = {std::nullopt,   "",
                                                 "relative/run", base + "missing",
                                                 base + "open",  base + "group",
                                                 base + "link",  base + "link/",
                                                 base + "file"};
    EnvGuard tmpdir("TMPDIR", base);
    for (const auto& value : values) {
        EnvGuard xdg("XDG_RUNTIME_DIR", value);
        EXPECT_EQ(LinuxFolders().tempFolder(), base + ownFolderName() + "/") << value.value_or("(unset)");
    }
    // Nothing that was passed over has been changed.
    EXPECT_EQ(modeOf(base + "open") & 07777, 0755u);
    EXPECT_EQ(modeOf(base + "group") & 07777, 0750u);
    // A passed-over entry is neither tightened nor replaced; the link is still a link.
    EXPECT_TRUE(S_ISLNK(modeOf(base + "link")));
}

TEST(TempFolder, OwnFolderIsCreatedOwnerOnlyWhateverTheUmask) {
    TempFolder scratch;
    const std::string tmp = scratch.path() + "shared tmp";
    ASSERT_EQ(::mkdir(tmp.c_str(), 0777), 0);
    EnvGuard xdg("XDG_RUNTIME_DIR", std::nullopt);
    // Mask 0277 would turn mkdir(0700) into 0500, so expecting 0700 under every mask shows the
    // mode is set explicitly rather than left to the umask.
    for (const mode_t mask : {0000, 0022, 0077, 0277}) {
        const std::string own = tmp + "/" + ownFolderName();
        // Removed first so that each mask creates the folder anew.
        std::filesystem::remove_all(own);
        // umask is process-wide, so it is changed only around the call that creates the folder and
        // put back right after.
        const mode_t old = ::umask(mask);
        std::string folder;
        {
            // TMPDIR here ends in a slash and at the second lookup it does not; both must give the
            // same own + "/".
            EnvGuard tmpdir("TMPDIR", tmp + "/");
            folder = LinuxFolders().tempFolder();
        }
        ::umask(old);
        EXPECT_EQ(folder, own + "/") << std::oct << mask;
        EXPECT_TRUE(S_ISDIR(modeOf(own)));
        EXPECT_EQ(modeOf(own) & 07777, 0700u) << std::oct << mask;
        // Found again as it is, with what it holds.
        std::ofstream(own + "/lst.m3u") << "x";
        EnvGuard tmpdir("TMPDIR", tmp);
        EXPECT_EQ(LinuxFolders().tempFolder(), own + "/");
        EXPECT_TRUE(std::filesystem::exists(own + "/lst.m3u"));
    }
}

TEST(TempFolder, TmpdirThatIsNotAbsoluteMeansTmp) {
    EnvGuard xdg("XDG_RUNTIME_DIR", std::nullopt);
    // Non-absolute values fall back to the real /tmp, so this test touches the system's own
    // temporary folder.
    const std::string expected = "/tmp/" + ownFolderName() + "/";
    const std::optional<std::string> values[] = {std::nullopt, "", "tmp"};
    for (const auto& value : values) {
        EnvGuard tmpdir("TMPDIR", value);
        EXPECT_EQ(LinuxFolders().tempFolder(), expected) << value.value_or("(unset)");
    }
    // This holds for whatever state /tmp was in before the test, including a folder left by an
    // earlier run.
    EXPECT_EQ(modeOf(expected) & 07777, 0700u);
    EXPECT_EQ(modeOf(expected) & S_IFMT, S_IFDIR);
}

// What someone else may have put in a shared temporary folder under our
// folder's name: it is refused and left exactly as it was.
TEST(TempFolder, AnUnsafeFolderOfOurNameIsRefusedAndLeftAlone) {
    TempFolder scratch;
    TempFolder elsewhere;
    const std::string own = scratch.path() + ownFolderName();
    struct Case {
        const char* what;
        std::function<void()> make;
        mode_t mode; // of the entry itself, as lstat sees it
    };
    const std::vector<Case> cases = {
        {"open to others",
         [&] {
             ::mkdir(own.c_str(), 0700);
             ::chmod(own.c_str(), 0777);
         },
         S_IFDIR | 0777},
        {"open to its group",
         [&] {
             ::mkdir(own.c_str(), 0700);
             ::chmod(own.c_str(), 0770);
         },
         S_IFDIR | 0770},
        {"a link to a private folder", [&] { ::symlink(elsewhere.path().c_str(), own.c_str()); },
         S_IFLNK | 0777},
        {"a dangling link", [&] { ::symlink((elsewhere.path() + "gone").c_str(), own.c_str()); },
         S_IFLNK | 0777},
        {"a file", [&] { std::ofstream(own) << "x"; }, S_IFREG | 0644},
    };
    EnvGuard xdg("XDG_RUNTIME_DIR", std::nullopt);
    EnvGuard tmpdir("TMPDIR", scratch.path());
    // With umask 022 the file case gets 0666 & ~022 = 0644, the mode its case expects.
    const mode_t old = ::umask(022);
    for (const Case& c : cases) {
        std::filesystem::remove_all(own);
        c.make();
        // An empty result is the refusal; no other place is picked instead.
        EXPECT_EQ(LinuxFolders().tempFolder(), "") << c.what;
        // The whole mode, type bits included, must match, so no case may be chmodded, replaced or
        // removed.
        EXPECT_EQ(modeOf(own), c.mode) << c.what;
    }
    ::umask(old);
    // The link's target keeps its mode, "gone" was not created through the dangling link, and
    // nothing was written inside the target.
    EXPECT_EQ(modeOf(elsewhere.path()) & 07777, 0700u);
    EXPECT_FALSE(std::filesystem::exists(elsewhere.path() + "gone"));
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
}

TEST(TempFolder, AFolderOfOurNameThatBelongsToSomeoneElseIsRefused) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only the superuser can give a folder away";
    TempFolder scratch;
    const std::string own = scratch.path() + ownFolderName();
    ASSERT_EQ(::mkdir(own.c_str(), 0700), 0);
    // Hands the folder to another user and group while its mode stays 0700, so only ownership can
    // make it unsafe.
    ASSERT_EQ(::chown(own.c_str(), 65534, 65534), 0);
    EnvGuard xdg("XDG_RUNTIME_DIR", std::nullopt);
    EnvGuard tmpdir("TMPDIR", scratch.path());
    EXPECT_EQ(LinuxFolders().tempFolder(), "");
    struct stat st {};
    ASSERT_EQ(::lstat(own.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    // The same folder as XDG_RUNTIME_DIR is passed over too.
    EnvGuard runtime("XDG_RUNTIME_DIR", own);
    EXPECT_EQ(LinuxFolders().tempFolder(), "");
}

TEST(TempFolder, ATmpdirThatDoesNotExistGivesNoFolder) {
    TempFolder scratch;
    EnvGuard xdg("XDG_RUNTIME_DIR", std::nullopt);
    EnvGuard tmpdir("TMPDIR", scratch.path() + "missing/");
    EXPECT_EQ(LinuxFolders().tempFolder(), "");
    // The missing TMPDIR must not be created.
    EXPECT_FALSE(std::filesystem::exists(scratch.path() + "missing"));
}

TEST(Folders, AppDataIsXdgConfigHomeWhenAbsoluteElseDotConfigInHome) {
    struct Case {
        std::optional<std::string> xdg;
        std::optional<std::string> home;
        std::string expected;
    };
    // Absolute values win with or without a trailing slash; a relative, unset or empty value falls
    // back to HOME, whose trailing slash is not doubled.
    const Case cases[] = {
        {"/srv/config", "/home/u", "/srv/config/"},  {"/srv/config/", "/home/u", "/srv/config/"},
        {"relative", "/home/u", "/home/u/.config/"}, {std::nullopt, "/home/u", "/home/u/.config/"},
        {"", "/home/u/", "/home/u/.config/"},
    };
    for (const auto& c : cases) {
        EnvGuard xdg("XDG_CONFIG_HOME", c.xdg);
        EnvGuard home("HOME", c.home);
        EXPECT_EQ(LinuxFolders().appDataFolder(), c.expected) << c.xdg.value_or("(unset)");
    }
}

// Only the shape is checked, since the home folder comes from the system's user entry.
TEST(Folders, AppDataWithoutHomeFallsBackToTheUserDatabase) {
    EnvGuard xdg("XDG_CONFIG_HOME", std::nullopt);
    EnvGuard home("HOME", std::nullopt);
    const std::string folder = LinuxFolders().appDataFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.front(), '/');
    EXPECT_TRUE(folder.ends_with("/.config/")) << folder;
}

} // namespace
} // namespace velmora
