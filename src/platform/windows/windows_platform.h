#pragma once

// The Windows implementations of the platform services, on the Win32 calls
// the program has always used. Declared here so that tests can reach them.

#include "platform/desktop_background.h"
#include "platform/media_controls.h"
#include "platform/platform.h"

#include <string>
#include <vector>

namespace velmora::windowsos {

class WindowsFolders : public Folders {
public:
    std::string exeFolder() const override;
    std::string exePath() const override;
    std::string programFilesFolder() const override;
    std::string tempFolder() const override;
    std::string appDataFolder() const override;
};

class WindowsFiles : public Files {
public:
    bool fileExists(const std::string& path) const override;
    bool folderExists(const std::string& path) const override;
    std::optional<std::uint64_t> freeSpace(const std::string& folder) const override;
    bool removeFile(const std::string& path) override;
    bool createFolder(const std::string& path) override;
    bool renameFile(const std::string& from, const std::string& to) override;
    bool copyFile(const std::string& from, const std::string& to) override;
    bool moveFile(const std::string& from, const std::string& to) override;
    std::vector<FolderEntry> listFolder(const std::string& path) const override;
    std::string readFile(const std::string& path) const override;
    void writeFile(const std::string& path, const std::string& bytes) override;
    void createFile(const std::string& path, const std::string& bytes) override;
    void appendFile(const std::string& path, const std::string& bytes) override;
    bool makeExecutable(const std::string& path) override;
    bool createNewFile(const std::string& path) override;
    void writePrivateFile(const std::string& path, const std::string& bytes) override;
    void replaceFile(const std::string& path, const std::string& bytes, const std::string& backup,
                     bool executable) override;
};

// The process list from a Toolhelp snapshot; the image name is the snapshot's
// file name ("vlc.exe").
class WindowsProcesses : public Processes {
public:
    std::vector<ProcessEntry> list() const override;
    bool terminate(std::uint32_t pid) override;
};

// Programs are started through the shell (ShellExecuteA) with the parameter
// string as it is: on Windows the started program splits it itself.
class WindowsLauncher : public Launcher {
public:
    // `programFiles`: the program files folder to look in; empty: the shell's.
    explicit WindowsLauncher(std::string programFiles = {})
        : m_programFiles(std::move(programFiles)) {}
    int launch(const std::string& program, const std::string& parameters,
               const std::string& workingFolder) override;
    void shellOpen(const std::string& target) override;
    void startInstance(const std::string& exePath) override;
    // A path is taken when it names a file. A bare name ("vlc") is the
    // program's file in the folder its installer puts it in under the program
    // files folder (the player and the recorder), else the first file of that
    // name, ".exe" added when it has no extension, in an absolute folder of PATH.
    std::string findProgram(const std::string& program) const override;
    std::optional<ProgramExit> programExit(int pid) const override;

private:
    std::string m_programFiles;
};

// The player draws the picture on the desktop itself: the Desktop profile
// chooses its DirectX wallpaper output. Nothing is left to do.
class WindowsDesktopBackground : public DesktopBackground {
public:
    void start(std::uint32_t pid, Report report) override;
    // Not done here: nothing is watched.
    void returnFocus(std::uint32_t, Report report) override { report(Outcome::Ignored); }
    void cancel() override {}
};

// Windows has no MPRIS; its media session (SMTC) needs a window's runtime
// the program does not build there: the controls are not offered.
class WindowsMediaControls : public MediaControls {
public:
    bool start(Handler handler, std::string& why) override;
    void publish(const State&) override {}
    void stop() override {}
};

// The "Version" value of HKEY_LOCAL_MACHINE\SOFTWARE\VideoLAN\VLC (or of
// another key, for tests).
class WindowsPlayerLibrary : public PlayerLibrary {
public:
    explicit WindowsPlayerLibrary(std::string key = "SOFTWARE\\VideoLAN\\VLC")
        : m_key(std::move(key)) {}
    std::string version() const override;

private:
    std::string m_key;
};

class WindowsClock : public Clock {
public:
    LocalTime localTime() const override;
    double nowDays() const override;
    std::int64_t utcMilliseconds() const override;
    void sleepMs(int ms) override;
};

// sndPlaySoundA from memory, returning when the sound has ended.
class WindowsSound : public Sound {
public:
    void playWave(std::string_view waveImage) override;
};

// The system's text for a Win32 error number, without its closing line break.
std::string systemErrorText(unsigned long error);

// Creates a new file (never an existing one) that only its owner, the system
// and the administrators may open, as the files of the user's own profile
// folder are. Returns the open file handle, or nullptr with the error left in
// GetLastError().
void* createOwnerOnlyFile(const std::string& path);

} // namespace velmora::windowsos
