/*
 * Writes a file through a Win32 handle kept as an integer in m_handle: the constructor creates or
 * empties the file, seek and write fill it, and truncate shortens it. Each failing call throws
 * IoFailure with the path and the system's text.
 */
#define WIN32_LEAN_AND_MEAN
#include "platform/output_file.h"

#include "platform/failure.h"
#include "platform/windows/windows_platform.h"

#include <windows.h>

namespace velmora {

namespace {

HANDLE handleOf(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

std::string reason() {
    return windowsos::systemErrorText(::GetLastError());
}

} // namespace

OutputFile::OutputFile(const std::string& path)
    : m_path(path) {
    // CREATE_ALWAYS empties an existing file; FILE_SHARE_READ lets others read it while open, but
    // not write it.
    const HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw IoFailure("Cannot create file \"" + path + "\". " + reason());
    m_handle = reinterpret_cast<std::intptr_t>(file);
}

OutputFile::~OutputFile() {
    ::CloseHandle(handleOf(m_handle));
}

void OutputFile::seek(std::int64_t position) {
    LARGE_INTEGER to{};
    to.QuadPart = position;
    if (!::SetFilePointerEx(handleOf(m_handle), to, nullptr, FILE_BEGIN))
        throw IoFailure("Cannot seek in file \"" + m_path + "\". " + reason());
}

void OutputFile::write(const char* data, std::size_t size) {
    while (size > 0) {
        // WriteFile takes a DWORD count, so larger buffers go in pieces of at most 0x40000000
        // bytes; the loop advances by what was written.
        const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!::WriteFile(handleOf(m_handle), data, chunk, &written, nullptr))
            throw IoFailure("Cannot write file \"" + m_path + "\". " + reason());
        data += written;
        size -= written;
    }
}

void OutputFile::truncate(std::int64_t size) {
    const HANDLE file = handleOf(m_handle);
    LARGE_INTEGER length{};
    // Only disk files longer than size are cut; anything else returns unchanged without error.
    if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileSizeEx(file, &length) || length.QuadPart <= size)
        return;
    LARGE_INTEGER here{};
    LARGE_INTEGER zero{};
    LARGE_INTEGER to{};
    to.QuadPart = size;
    // The current position is saved in here and restored after SetEndOfFile, so later writes
    // continue where they were.
    if (!::SetFilePointerEx(file, zero, &here, FILE_CURRENT) ||
        !::SetFilePointerEx(file, to, nullptr, FILE_BEGIN) || !::SetEndOfFile(file) ||
        !::SetFilePointerEx(file, here, nullptr, FILE_BEGIN))
        throw IoFailure("Cannot write file \"" + m_path + "\". " + reason());
}

} // namespace velmora
