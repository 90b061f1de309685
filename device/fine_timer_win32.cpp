// windows.h first: mmsystem.h builds on it.
#include <windows.h>

#include <mmsystem.h>

#include "device/pause.h"

namespace kelvo {

FineTimer::FineTimer() : raised_(::timeBeginPeriod(1) == TIMERR_NOERROR) {}

FineTimer::~FineTimer() {
    if (raised_) ::timeEndPeriod(1);
}

}  // namespace kelvo
