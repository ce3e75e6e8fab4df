// The console OS stand-in: one include for the whole library.
#pragma once

#include "platform/os/os_alarm.h"
#include "platform/os/os_interrupt.h"
#include "platform/os/os_memory.h"
#include "platform/os/os_module.h"
#include "platform/os/os_mutex.h"
#include "platform/os/os_report.h"
#include "platform/os/os_reset.h"
#include "platform/os/os_thread.h"
#include "platform/os/os_time.h"

// Starts the OS: maps both memory banks, adopts the calling thread as the first console thread,
// starts the time base and the button handlers. Later calls do nothing.
void OSInit();
