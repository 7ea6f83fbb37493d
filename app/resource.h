// Resource ids of PavokeUpdate.
#pragma once

#define IDR_ACCELERATORS 40001
#define IDM_ACCEL_CLOSE 40002
#define IDM_ACCEL_DEBUG 40004
