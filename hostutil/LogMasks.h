/*
 * Gives each log category and each engineering switch a bit of its own within one of two 64-bit
 * words. Constants for both words are plain uint64_t, so the compiler accepts a log bit where an
 * option bit is meant; only the choice of test function keeps them apart. The words are shared
 * through the log block by separate processes and builds, so moving a constant to another bit
 * changes what a mask already set there means. The default masks and the mapped numbers rest on
 * the same positions.
 */
#pragma once
// The 64-bit vocabulary of the shared log: log categories (the log mask,
// which kinds of lines are written) and engineering switches (the option
// mask, which change the behaviour of the instrument software).  A call site
// tests one or more bits and acts when any of them is set.
#include <cstdint>

namespace VYX_API {

// Log mask bits.
inline constexpr std::uint64_t LOG_ERROR = 1ull << 0;
// Left out of LOG_INFO_ALL and of the default mask, so this category has to be switched on
// explicitly.
inline constexpr std::uint64_t LOG_STRONGBOX = 1ull << 1;
inline constexpr std::uint64_t LOG_TRACE = 1ull << 2;
inline constexpr std::uint64_t LOG_MESSAGE = 1ull << 3;
// Value 0x10; with LOG_MESSAGE (0x8) and LOG_ERROR (0x1) it makes up the low byte 0x19 of
// DEFAULT_LOG_MASK.
inline constexpr std::uint64_t LOG_EVENT = 1ull << 4;
inline constexpr std::uint64_t LOG_FRAMEID = 1ull << 5;
inline constexpr std::uint64_t LOG_TRANSACTION = 1ull << 6;
inline constexpr std::uint64_t LOG_USBCTRL = 1ull << 7;
inline constexpr std::uint64_t LOG_USBDETAIL = 1ull << 8;
inline constexpr std::uint64_t LOG_CONNECTION = 1ull << 9;
inline constexpr std::uint64_t LOG_USBFLASH = 1ull << 10;
inline constexpr std::uint64_t LOG_HW = 1ull << 11;
// Bits 12 to 14 (0x1000, 0x2000, 0x4000) add up to the 0x7000 in DEFAULT_LOG_MASK; the remaining
// 0x200 is LOG_CONNECTION.
inline constexpr std::uint64_t LOG_LOLOCK = 1ull << 12;
inline constexpr std::uint64_t LOG_FFS = 1ull << 13;
inline constexpr std::uint64_t LOG_RETRY = 1ull << 14;
inline constexpr std::uint64_t LOG_SETTINGS = 1ull << 15;
inline constexpr std::uint64_t LOG_LO_DETAIL = 1ull << 16;
inline constexpr std::uint64_t LOG_REGISTER = 1ull << 17;
inline constexpr std::uint64_t LOG_VNA = 1ull << 18;
inline constexpr std::uint64_t LOG_BATT_ADC = 1ull << 19;
inline constexpr std::uint64_t LOG_AUX_DATA = 1ull << 20;
inline constexpr std::uint64_t LOG_CHAN_CORR = 1ull << 21;
inline constexpr std::uint64_t LOG_LO_AUTOCAL = 1ull << 22;
// Not a default bit, unlike LOG_CONNECTION, so under the default mask a line tested with this bit
// alone is skipped.
inline constexpr std::uint64_t LOG_CONNECTION_ISSUES = 1ull << 23;
inline constexpr std::uint64_t LOG_CAL = 1ull << 24;
// Independent of LOG_CAL: setting one does not set the other. A test with LOG_CAL | LOG_CAL_DETAIL
// (0x3000000) passes when either is set.
inline constexpr std::uint64_t LOG_CAL_DETAIL = 1ull << 25;
inline constexpr std::uint64_t LOG_DIAG = 1ull << 26;
inline constexpr std::uint64_t LOG_LO2 = 1ull << 27;
inline constexpr std::uint64_t LOG_VNA_DETAIL = 1ull << 28;
inline constexpr std::uint64_t LOG_MEAS_MNGR = 1ull << 29;
inline constexpr std::uint64_t LOG_AUTOSTEP_Q = 1ull << 30;
// The ull suffix matters from here up: 1 << 31 as a 32-bit int is negative and would widen to
// 0xFFFFFFFF80000000, which sets bits 31 to 63 together.
inline constexpr std::uint64_t LOG_CAL_DATA = 1ull << 31;
// First bit beyond the low 32. A mask carried through a 32-bit variable loses it, and the test
// then yields false.
inline constexpr std::uint64_t LOG_DIAG_TIMING = 1ull << 32;
inline constexpr std::uint64_t LOG_REF_CALC = 1ull << 33;
inline constexpr std::uint64_t LOG_CF = 1ull << 34;
inline constexpr std::uint64_t LOG_REFOSC = 1ull << 35;
inline constexpr std::uint64_t LOG_APPLY_CAL = 1ull << 36;
inline constexpr std::uint64_t LOG_SWEEP_TIME = 1ull << 37;
inline constexpr std::uint64_t LOG_CHAN_CORR_TIME = 1ull << 38;
inline constexpr std::uint64_t LOG_IQ_ADC_POWER = 1ull << 39;
inline constexpr std::uint64_t LOG_LMX_DETAIL = 1ull << 40;
inline constexpr std::uint64_t LOG_AUTOSTEP_FINISHED_IQ = 1ull << 41;
inline constexpr std::uint64_t LOG_SWEPT_IQ = 1ull << 42;
inline constexpr std::uint64_t LOG_ABS_TIME_TRIGGER = 1ull << 43;
inline constexpr std::uint64_t LOG_ADF4155_DETAIL = 1ull << 44;
inline constexpr std::uint64_t LOG_REFFREQ_DETAIL = 1ull << 45;
inline constexpr std::uint64_t LOG_IQCONSUMER = 1ull << 46;
inline constexpr std::uint64_t LOG_IQSTREAMCONSUMER = 1ull << 47;
inline constexpr std::uint64_t LOG_MFCDAC = 1ull << 48;
// Top bit, 0x8000000000000000, with mapped number 63. Bits 49 to 62 have no constant here, yet
// LOG_INFO_ALL covers them too.
inline constexpr std::uint64_t LOG_SLEEP = 1ull << 63;

// Option mask bits (engineering switches).
inline constexpr std::uint64_t OPT_LOG_DELTA_TIMESTAMPS = 1ull << 0;
// Same value as LOG_STRONGBOX (0x2), but meant for the option word; the mapped numbers keep the
// two apart, 101 here against 1 there.
inline constexpr std::uint64_t OPT_PLOT_VNA_RESULTS = 1ull << 1;
inline constexpr std::uint64_t OPT_VNA_MATLAB = 1ull << 2;
inline constexpr std::uint64_t OPT_SIM_MFC_32GHz = 1ull << 3;
inline constexpr std::uint64_t OPT_PAUSE_OSC_UNLOCK = 1ull << 4;
inline constexpr std::uint64_t OPT_LIMIT_USB_SEARCH_MRU = 1ull << 5;
inline constexpr std::uint64_t OPT_MINIMAL_CONNECT = 1ull << 6;
inline constexpr std::uint64_t OPT_ALLOW_CONNECT_ALL_MODELS = 1ull << 7;
inline constexpr std::uint64_t OPT_FORCE_MFC_IF_SW2 = 1ull << 8;
inline constexpr std::uint64_t OPT_FORCE_LO1_MFC_EN = 1ull << 9;
inline constexpr std::uint64_t OPT_DISABLE_INTERNAL_LO1 = 1ull << 10;
inline constexpr std::uint64_t OPT_PROTOTYPE_IF2_SETTINGS_VGA16 = 1ull << 11;
inline constexpr std::uint64_t OPT_FORCE_BYPASS_LO1_FILTER_PATH = 1ull << 12;
inline constexpr std::uint64_t OPT_EXTRA_4DB_TO_ADC_OVERRANGE = 1ull << 13;
inline constexpr std::uint64_t OPT_PROTOTYPE_IF2_SETTINGS_VGA18 = 1ull << 14;
// The VGA16, VGA18 and VGA20 switches sit on bits 11, 14 and 15 and are not exclusive: a mask of
// 0xC800 has all three set.
inline constexpr std::uint64_t OPT_PROTOTYPE_IF2_SETTINGS_VGA20 = 1ull << 15;
inline constexpr std::uint64_t OPT_PAUSE_WHEN_UNABLE_TO_TUNE_CF = 1ull << 16;
inline constexpr std::uint64_t OPT_IGNORE_INTERNAL_REFFREQ_OVERRIDES = 1ull << 17;
inline constexpr std::uint64_t OPT_BYPASS_CAL_TEMP_ADJUSTMENT = 1ull << 18;
inline constexpr std::uint64_t OPT_BYPASS_LO1_POWERDOWN = 1ull << 19;
inline constexpr std::uint64_t OPT_BYPASS_LO2_POWERDOWN = 1ull << 20;
inline constexpr std::uint64_t OPT_BYPASS_TUNING = 1ull << 21;
inline constexpr std::uint64_t OPT_ALLOW_POST_LIMITS_FILE = 1ull << 22;
inline constexpr std::uint64_t OPT_FORCE_QUAL_LO1_CLOCK = 1ull << 23;
// Belongs to the option word although it lacks the OPT_ prefix, as does the next constant. Its
// value equals LOG_CAL, so testing it against the log mask would answer for that category instead.
inline constexpr std::uint64_t DUMP_LOG_ON_RETRY_STATUS_0 = 1ull << 24;
inline constexpr std::uint64_t DISABLE_WRITE_REGISTER_OVERLAPPED = 1ull << 25;
// Numbering resumes at 41; bits 26 to 40 (mapped 126 to 140) have no constant here.
inline constexpr std::uint64_t OPT_FX3_PROFILE = 1ull << 41;
inline constexpr std::uint64_t OPT_VNA_UNCAL_MSMT = 1ull << 42;
inline constexpr std::uint64_t OPT_IGNORE_ERRORS_ON_CONNECT = 1ull << 43;
inline constexpr std::uint64_t OPT_DUMP_CAL_DATA = 1ull << 44;
inline constexpr std::uint64_t OPT_DEBUG_FILES = 1ull << 45;
inline constexpr std::uint64_t OPT_BYPASS_CAL_FILES = 1ull << 46;
inline constexpr std::uint64_t OPT_BYPASS_SHUTDOWN = 1ull << 47;
inline constexpr std::uint64_t OPT_PAUSE_DIAGS_ON_EACH_ACQ = 1ull << 48;
inline constexpr std::uint64_t OPT_BYPASS_REBOOT_ON_CONNECT = 1ull << 49;
inline constexpr std::uint64_t OPT_ALLOW_INVALID_CAL_DATA = 1ull << 50;
inline constexpr std::uint64_t OPT_FORCE_MSMT_CONFIG_CHANGE = 1ull << 51;
inline constexpr std::uint64_t OPT_VNA_ENABLE_LO1_OFS = 1ull << 52;
inline constexpr std::uint64_t OPT_VNA_BYPASS_IBS_AVOIDANCE = 1ull << 53;
inline constexpr std::uint64_t OPT_USE_IF_OVERRIDES = 1ull << 54;
inline constexpr std::uint64_t OPT_BYPASS_POST = 1ull << 55;
inline constexpr std::uint64_t OPT_AUTO_STEP_CONTINUOUS_MODE = 1ull << 56;
inline constexpr std::uint64_t OPT_USE_EXTERNAL_LO1 = 1ull << 57;
inline constexpr std::uint64_t OPT_USE_LO2_REG_FILES = 1ull << 58;
inline constexpr std::uint64_t OPT_PAUSE_ADC_OVERRANGE = 1ull << 59;
inline constexpr std::uint64_t OPT_BYPASS_CHANNEL_CORR = 1ull << 60;
inline constexpr std::uint64_t OPT_BYPASS_CW_ADJUST = 1ull << 61;
inline constexpr std::uint64_t OPT_USE_LO_OVERRIDES = 1ull << 62;
// Mapped number 163, the highest that the logger's per-bit set and clear operations cover.
inline constexpr std::uint64_t OPT_LO1REF_MANUAL_CTRL = 1ull << 63;

// Mask of the logger's own informational lines: every bit except LOG_ERROR
// and LOG_STRONGBOX.
inline constexpr std::uint64_t LOG_INFO_ALL = 0xFFFFFFFFFFFFFFFCull;

// Defaults kept in the shared log and applied at creation or on request:
// LOG_ERROR, LOG_MESSAGE, LOG_EVENT, LOG_CONNECTION, LOG_LOLOCK, LOG_FFS,
// LOG_RETRY; and OPT_LOG_DELTA_TIMESTAMPS.
inline constexpr std::uint64_t DEFAULT_LOG_MASK = 0x7219;
// The logger keeps a copy in the block and setDefaultLogMask applies that copy, so a new value
// here takes effect only once it has been written there.
inline constexpr std::uint64_t DEFAULT_OPTION_MASK = 1;

// Mapped bit numbers of the per-bit operations and the shared name table:
// log bit b is b, option bit b is 100 + b, third-set bit b is 200 + b.
inline constexpr std::uint32_t MAPPED_OPTION_BASE = 100;
// Steps of 100 leave room for 64 bits per set without overlap: the sets end at 63, 163 and 263,
// below the 300 name slots. Numbers from this base serve for name lookup only, as the third set
// has no mask word.
inline constexpr std::uint32_t MAPPED_THIRD_SET_BASE = 200;

}  // namespace VYX_API
