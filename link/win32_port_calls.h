// The Win32 calls the serial device makes on a COM port, as one table, so
// that a test can put a driver that misbehaves in place of the system's
// (a read that never completes, a cancel that is ignored). The defaults are
// the system's own functions.
#pragma once

#include <windows.h>

namespace kelvo {

struct Win32PortCalls {
    HANDLE(WINAPI* create_file)
    (LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE) = ::CreateFileW;
    BOOL(WINAPI* get_comm_state)(HANDLE, LPDCB) = ::GetCommState;
    BOOL(WINAPI* set_comm_state)(HANDLE, LPDCB) = ::SetCommState;
    BOOL(WINAPI* setup_comm)(HANDLE, DWORD, DWORD) = ::SetupComm;
    BOOL(WINAPI* set_comm_timeouts)(HANDLE, LPCOMMTIMEOUTS) = ::SetCommTimeouts;
    BOOL(WINAPI* set_comm_mask)(HANDLE, DWORD) = ::SetCommMask;
    BOOL(WINAPI* purge_comm)(HANDLE, DWORD) = ::PurgeComm;
    BOOL(WINAPI* clear_comm_error)(HANDLE, LPDWORD, LPCOMSTAT) = ::ClearCommError;
    BOOL(WINAPI* wait_comm_event)(HANDLE, LPDWORD, LPOVERLAPPED) = ::WaitCommEvent;
    BOOL(WINAPI* read_file)(HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED) = ::ReadFile;
    BOOL(WINAPI* write_file)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED) = ::WriteFile;
    // Only ever called with bWait FALSE: the device waits on the operation's
    // event itself, with a time limit.
    BOOL(WINAPI* get_overlapped_result)(HANDLE, LPOVERLAPPED, LPDWORD, BOOL) = ::GetOverlappedResult;
    BOOL(WINAPI* cancel_io_ex)(HANDLE, LPOVERLAPPED) = ::CancelIoEx;
    BOOL(WINAPI* close_handle)(HANDLE) = ::CloseHandle;
};

}  // namespace kelvo
