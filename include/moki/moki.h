/* <moki/moki.h>: the MOKI door runtime's C interface.
 *
 * The whole door API in C99, for doors written in C and for binders from
 * other languages; <moki/door.h> is a C++ face over it. A door is a program
 * a BBS starts for one caller; the runtime takes the call over, sends what
 * the door writes to the caller and the sysop's screen, keeps the caller's
 * time and hands the call back at the end:
 *
 *   static int body(moki_door* door, void* user) {
 *     char key;
 *     if (moki_start_session(door) != MOKI_OK) return 0;
 *     moki_write_line(door, "Hello, \x06" "A!", 9);
 *     moki_get_key(door, &key);
 *     return 0;
 *   }
 *   int main(int argc, char** argv) {
 *     moki_door_info info = {sizeof info, "hello", "1.0", "", 0, 0};
 *     return moki_run_door(&info, argc, argv, body, 0);
 *   }
 *
 * Errors: every call answers a moki_status. MOKI_ENDED means the session
 * is over (the caller hung up, the time is up, the sysop pressed Alt-H, an
 * end signal came, a file the runtime needs failed, or the door called
 * moki_halt): from then on every call that acts (writes, reads keys, waits,
 * shows, sets, runs) answers MOKI_ENDED at once and does nothing, and the
 * body should return; the exit handler then writes the session back. What
 * only reads the session (facts, directories, texts, the time, options, the
 * door's own files) and moki_write_log still answer, so a door can save its
 * state on the way out. A door that goes on calling is ended by the runtime
 * after 1000 more calls. Answers out of a call go through pointers the door
 * gives; nothing is written through them unless the call answers MOKI_OK
 * (or, for MOKI_TOO_SMALL, the length needed).
 *
 * Text is bytes of code page 437, given with a length where it may hold a
 * NUL, else NUL-terminated. Texts the runtime hands back are copied into
 * the door's buffer with a NUL after them; a buffer of MOKI_TEXT_SIZE bytes
 * always holds one (an environment variable's value may be longer).
 *
 * Structs that cross the interface begin with their size, which the door
 * sets (sizeof): later versions add fields at their end only, and a door
 * built against an earlier one keeps working.
 */
#ifndef MOKI_MOKI_H
#define MOKI_MOKI_H

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#include "moki/export.h"
#include "moki/version.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The door's handle, made by moki_run_door for the body. */
typedef struct moki_door moki_door;

typedef enum moki_status {
  MOKI_OK = 0,
  MOKI_ENDED = 1,        /* the session has ended: return from the body */
  MOKI_BAD_ARGUMENT = 2, /* a null handle or pointer, or a value out of range */
  MOKI_BAD_SIZE = 3,     /* a struct's size is not one this library knows */
  MOKI_TOO_SMALL = 4,    /* the buffer cannot hold the answer; *length tells */
  MOKI_NOT_FOUND = 5,    /* no such file, variable or entry */
  MOKI_FILE_ERROR = 6,   /* a file could not be opened; the DOS number is given */
  MOKI_REFUSED = 7,      /* not now: before the session, or inside a hook */
  MOKI_FULL = 8,         /* the table has no room left */
  MOKI_BUSY = 9,         /* another node held the file's lock past the wait */
  MOKI_CANCELLED = 10,   /* the caller pressed Esc */
  MOKI_NO_ROOM = 11      /* a field or menu does not fit the screen at that place */
} moki_status;

/* A short English text for a status ("the session has ended", ...). */
MOKI_API const char* moki_status_text(moki_status status);
/* The library's version at run time, "3.1.0". */
MOKI_API const char* moki_version(void);

/* Enough for every text the runtime hands back (255 bytes and a NUL). */
#define MOKI_TEXT_SIZE 256
/* Enough for a line read with moki_read_line (126 bytes and a NUL). */
#define MOKI_LINE_SIZE 127

/* Where a door's run-time error happened, shown as MMMM:LLLL in the log. */
typedef struct moki_error_address {
  uint16_t module;
  uint16_t line;
} moki_error_address;
#ifdef __cplusplus
#define MOKI_ERROR_HERE(module) (moki_error_address{(uint16_t)(module), (uint16_t)__LINE__})
#else
#define MOKI_ERROR_HERE(module) ((moki_error_address){(uint16_t)(module), (uint16_t)__LINE__})
#endif

/* --- Running a door --------------------------------------------------- */

typedef struct moki_path_list moki_path_list;
/* Adds a path to the list of the door's own files that --check reads. */
MOKI_API moki_status moki_add_path(moki_path_list* list, const char* path);

typedef struct moki_door_info {
  size_t size;      /* sizeof(moki_door_info) */
  const char* name; /* for --version and the usage line */
  const char* version;
  const char* usage; /* the --help text; NULL or empty: a usage line of its own */
  /* The door's own files, for --check: added with moki_add_path. NULL: none. */
  int (*door_files)(moki_door* door, moki_path_list* list, void* user);
  void* door_files_user;
} moki_door_info;

/* The body: the door's work. Answers 0 for a normal end; any other value
 * ends the door as run-time error 217 (after moki_fail, with its text). */
typedef int (*moki_body)(moki_door* door, void* user);

/* A door's whole main: --help, --version, --check and the door's command
 * line, the real platform, the body, the exit handler. Answers the exit
 * code for main to return (64 for a bad info or body). */
MOKI_API int moki_run_door(const moki_door_info* info, int argc, char** argv, moki_body body,
                           void* user);

/* --- Life cycle ------------------------------------------------------- */

/* Takes the call over from the BBS; a second call does nothing. MOKI_ENDED
 * when no usable BBS is found or the line cannot be opened. */
MOKI_API moki_status moki_start_session(moki_door* door);
MOKI_API moki_status moki_session_started(moki_door* door, int* started);
/* The drop file named on the command line, or empty. */
MOKI_API moki_status moki_drop_file_argument(moki_door* door, char* buffer, size_t size,
                                             size_t* length);
/* Adds DOOR32.SYS, DOOR.SYS and DORINFO1.DEF to the BBS types, read from
 * drop_file or, when empty, from the node directory. Before the session. */
MOKI_API moki_status moki_add_drop_file_types(moki_door* door, const char* drop_file);
/* End the session with an exit code, or as run-time error `code`; both
 * answer MOKI_ENDED. */
MOKI_API moki_status moki_halt(moki_door* door, int exit_code);
MOKI_API moki_status moki_run_error(moki_door* door, int code, moki_error_address at,
                                    const char* detail);
/* Ends the session as run-time error 217 with `text` in the log and told to
 * the sysop: the door's own failure. Answers MOKI_ENDED. */
MOKI_API moki_status moki_fail(moki_door* door, const char* text);

/* --- The output channel ----------------------------------------------- */

/* To the caller and the local screen; embedded codes act. Each polls once. */
MOKI_API moki_status moki_write(moki_door* door, const char* text, size_t length);
MOKI_API moki_status moki_write_line(moki_door* door, const char* text, size_t length);
/* One line typed at either end, echoed to both; size at least MOKI_LINE_SIZE. */
MOKI_API moki_status moki_read_line(moki_door* door, char* buffer, size_t size, size_t* length);

/* --- Terminal commands ------------------------------------------------ */

MOKI_API moki_status moki_set_foreground(moki_door* door, uint8_t colour); /* 0-31 */
MOKI_API moki_status moki_set_background(moki_door* door, uint8_t colour); /* 0-7 */
MOKI_API moki_status moki_low_intensity(moki_door* door);
MOKI_API moki_status moki_high_intensity(moki_door* door);
MOKI_API moki_status moki_move_cursor(moki_door* door, uint8_t column, uint8_t row);
MOKI_API moki_status moki_clear_screen(moki_door* door);
MOKI_API moki_status moki_clear_to_eol(moki_door* door);
MOKI_API moki_status moki_send_repeated(moki_door* door, char ch, uint8_t count);

/* --- Keys and waits --------------------------------------------------- */

MOKI_API moki_status moki_poll_input(moki_door* door, int* key_waiting);
/* A key from either end; an extended key comes as 0, then its scan code. */
MOKI_API moki_status moki_get_key(moki_door* door, char* key);
MOKI_API moki_status moki_last_key_local(moki_door* door, int* local);
MOKI_API moki_status moki_door_delay(moki_door* door, uint16_t milliseconds);

/* --- Services of the BBS ---------------------------------------------- */

MOKI_API moki_status moki_get_prompt(moki_door* door, uint16_t number, char* buffer, size_t size,
                                     size_t* length);
MOKI_API moki_status moki_chat_enter_text(moki_door* door, char* buffer, size_t size,
                                          size_t* length);
MOKI_API moki_status moki_chat_leave_text(moki_door* door, char* buffer, size_t size,
                                          size_t* length);

typedef enum moki_display_outcome {
  MOKI_DISPLAY_SENT_TO_END = 0,
  MOKI_DISPLAY_NOT_FOUND = 1,
  MOKI_DISPLAY_ANSWERED_NO = 2, /* No at the More prompt */
  MOKI_DISPLAY_STOPPED = 3      /* a stop key ended it: *stop_key */
} moki_display_outcome;
/* stop_keys NULL: "sS". stop_key may be NULL. */
MOKI_API moki_status moki_show_display_file(moki_door* door, const char* name,
                                            const char* stop_keys, int paging,
                                            moki_display_outcome* outcome, char* stop_key);
MOKI_API moki_status moki_write_log(moki_door* door, const char* text);
MOKI_API moki_status moki_set_user_does(moki_door* door, const char* text);
MOKI_API moki_status moki_clear_user_does(moki_door* door);
MOKI_API moki_status moki_set_page_status(moki_door* door, uint8_t mode); /* 1, 2 or 3 */
MOKI_API moki_status moki_paging_allowed(moki_door* door, int* allowed);
MOKI_API moki_status moki_load_limits(moki_door* door, uint16_t security);
MOKI_API moki_status moki_flag_text(moki_door* door, uint8_t flags, char* buffer, size_t size,
                                    size_t* length);
MOKI_API moki_status moki_format_date(moki_door* door, const char* date, uint8_t format,
                                      char* buffer, size_t size, size_t* length);
/* MOKI_REFUSED before the session and inside the hooks that may not. */
MOKI_API moki_status moki_run_external(moki_door* door, const char* command_line);

/* --- The session ------------------------------------------------------ */

typedef struct moki_session_facts {
  size_t size; /* sizeof(moki_session_facts) */
  char user_name[MOKI_TEXT_SIZE];
  char handle[MOKI_TEXT_SIZE];
  char location[MOKI_TEXT_SIZE];
  uint16_t security;
  uint16_t time_left; /* minutes */
  uint16_t baud_rate; /* 0: the caller sits at the local keyboard */
  uint16_t screen_length;
  uint16_t node_number;
  uint8_t local_mode;
  uint8_t ansi_caller;
  uint8_t avatar_caller;
} moki_session_facts;
MOKI_API moki_status moki_facts(moki_door* door, moki_session_facts* facts);
MOKI_API moki_status moki_program_directory(moki_door* door, char* buffer, size_t size,
                                            size_t* length);
MOKI_API moki_status moki_start_directory(moki_door* door, char* buffer, size_t size,
                                          size_t* length);
/* MOKI_NOT_FOUND when it is not set. */
MOKI_API moki_status moki_environment(moki_door* door, const char* name, char* buffer, size_t size,
                                      size_t* length);

typedef struct moki_text_file moki_text_file;
/* A file of the door's own; one that cannot be opened ends the session as
 * run-time error at `at` (MOKI_ENDED). */
MOKI_API moki_status moki_open_text_file(moki_door* door, const char* path, moki_error_address at,
                                         moki_text_file** file);
/* The same for a file that may be missing: MOKI_NOT_FOUND, or
 * MOKI_FILE_ERROR with its DOS number in *dos_error (may be NULL). */
MOKI_API moki_status moki_try_open_text_file(moki_door* door, const char* path,
                                             moki_text_file** file, int* dos_error);
/* The next line into buffer (size at least MOKI_TEXT_SIZE); *at_end set at
 * the end. A read error ends the session as run-time error at `at`. */
MOKI_API moki_status moki_text_file_read_line(moki_text_file* file, char* buffer, size_t size,
                                              size_t* length, int* at_end, moki_error_address at);
MOKI_API void moki_text_file_close(moki_text_file* file);
MOKI_API moki_status moki_file_exists(moki_door* door, const char* path, int* exists);

typedef struct moki_time_of_day {
  size_t size; /* sizeof(moki_time_of_day) */
  int year, month, day;
  int weekday; /* 0 = Sunday */
  int hour, minute, second, hundredths;
} moki_time_of_day;
MOKI_API moki_status moki_now(moki_door* door, moki_time_of_day* now);
MOKI_API moki_status moki_bios_ticks(moki_door* door, uint32_t* ticks);
/* Text to write as it stands: grave accents doubled, control bytes dropped. */
MOKI_API moki_status moki_verbatim(const char* text, size_t text_length, char* buffer, size_t size,
                                   size_t* length);
MOKI_API moki_status moki_add_backslash(const char* path, char* buffer, size_t size,
                                        size_t* length);

/* --- Hooks ------------------------------------------------------------ */

/* What a hook gets, and the inactivity hook's answer. */
typedef struct moki_hook_args {
  size_t size;            /* sizeof(moki_hook_args) */
  uint16_t minutes;       /* time left (time hook), idle minutes (inactivity) */
  const char* program;    /* the external-run hook's program */
  const char* parameters; /* and its parameter text */
  char ch;                /* the character-sent hook's character */
  int disconnect;         /* the inactivity hook sets it to hang up */
} moki_hook_args;
/* Every hook: answers MOKI_OK, or MOKI_ENDED when a call inside it did; any
 * other answer ends the door as run-time error 217. */
typedef int (*moki_hook)(moki_door* door, moki_hook_args* args, void* user);
/* Called with `user` when the runtime lets go of a hook (replaced, or the
 * door's end), and at once when the call does not take it (a bad argument,
 * the end); may be NULL. */
typedef void (*moki_release)(void* user);

/* A hook's procedure as a slot holds it, to call a default from one's own. */
typedef struct moki_proc moki_proc;
/* NULL in *proc for an empty slot. Free with moki_proc_release. */
MOKI_API moki_status moki_hot_key(moki_door* door, uint8_t scan_code, moki_proc** proc);
MOKI_API moki_status moki_time_hook(moki_door* door, moki_proc** proc);
MOKI_API moki_status moki_inactivity_hook(moki_door* door, moki_proc** proc);
MOKI_API moki_status moki_external_run_hook(moki_door* door, moki_proc** proc);
MOKI_API moki_status moki_char_sent_hook(moki_door* door, moki_proc** proc);
/* Runs it with the arguments its kind takes (args may be NULL for a hot key). */
MOKI_API moki_status moki_proc_call(moki_door* door, moki_proc* proc, moki_hook_args* args);
MOKI_API void moki_proc_release(moki_proc* proc);

/* A NULL hook empties the slot. Hot keys: scan codes 0 to 150. */
MOKI_API moki_status moki_set_hot_key(moki_door* door, uint8_t scan_code, moki_hook hook,
                                      void* user, moki_release release);
MOKI_API moki_status moki_set_time_hook(moki_door* door, moki_hook hook, void* user,
                                        moki_release release);
MOKI_API moki_status moki_set_inactivity_hook(moki_door* door, moki_hook hook, void* user,
                                              moki_release release);
MOKI_API moki_status moki_set_external_run_hook(moki_door* door, moki_hook hook, void* user,
                                                moki_release release);
MOKI_API moki_status moki_set_char_sent_hook(moki_door* door, moki_hook hook, void* user,
                                             moki_release release);

/* Scan codes of the sysop's keys free for a door's own hot keys. */
#define MOKI_SCAN_ALT_C 46
#define MOKI_SCAN_ALT_D 32
#define MOKI_SCAN_ALT_E 18
#define MOKI_SCAN_ALT_K 37
#define MOKI_SCAN_ALT_T 20
#define MOKI_SCAN_ALT_U 22

/* --- BBS types -------------------------------------------------------- */

typedef struct moki_bbs_type {
  size_t size; /* sizeof(moki_bbs_type) */
  /* Sets *detected when its BBS started the door. */
  int (*detect)(moki_door* door, int* detected, void* user);
  /* Hands the call back at the end. */
  int (*write_back)(moki_door* door, void* user);
  void* user;
  moki_release release;
  const char* name;   /* up to 16 characters */
  int language_files; /* 0 for a BBS that keeps no Language.Ra */
} moki_bbs_type;
/* Before the session; *index gets its number. MOKI_FULL past 20. The
 * entry's release is called when the runtime lets go of it, and at once
 * when the call does not take it, unless the struct itself is refused
 * (MOKI_BAD_SIZE, or MOKI_BAD_ARGUMENT for a missing function or name). */
MOKI_API moki_status moki_add_bbs_type(moki_door* door, const moki_bbs_type* type, int* index);
MOKI_API moki_status moki_bbs_type_index(moki_door* door, int* index);
MOKI_API moki_status moki_bbs_type_name(moki_door* door, char* buffer, size_t size, size_t* length);

/* --- Kit options ------------------------------------------------------ */

typedef struct moki_kit_options {
  size_t size; /* sizeof(moki_kit_options) */
  uint8_t show_language_warnings;
  uint8_t use_prompt_colours;
  char default_prompt_file[MOKI_TEXT_SIZE];
  char display_stop_keys_default[MOKI_TEXT_SIZE];
  uint8_t display_paging_default;
  uint8_t force_clear;
  uint8_t grave_codes_enabled;
  uint8_t control_codes_enabled;
  uint8_t remote_muted;
  uint8_t status_line_frozen;
  uint8_t idle_watch_on;
  char pause_keys[MOKI_TEXT_SIZE];
  /* Added in 3.1: at session start, a remote caller the BBS gave as plain
   * is asked what the terminal takes (see moki_detect_terminal). */
  uint8_t detect_terminal;
} moki_kit_options;
MOKI_API moki_status moki_options(moki_door* door, moki_kit_options* options);
MOKI_API moki_status moki_set_options(moki_door* door, const moki_kit_options* options);

/* --- Door services: formatted output, colours, boxes and windows, paged
 * text, shared data files, the BBS's places, the caller's record ------- */

/* The sixteen PC colours; 0-7 also as backgrounds. */
typedef enum moki_colour {
  MOKI_BLACK = 0,
  MOKI_BLUE = 1,
  MOKI_GREEN = 2,
  MOKI_CYAN = 3,
  MOKI_RED = 4,
  MOKI_MAGENTA = 5,
  MOKI_BROWN = 6,
  MOKI_LIGHT_GREY = 7,
  MOKI_DARK_GREY = 8,
  MOKI_LIGHT_BLUE = 9,
  MOKI_LIGHT_GREEN = 10,
  MOKI_LIGHT_CYAN = 11,
  MOKI_LIGHT_RED = 12,
  MOKI_LIGHT_MAGENTA = 13,
  MOKI_YELLOW = 14,
  MOKI_WHITE = 15
} moki_colour;
/* Foreground and background at once, each a moki_colour (taken as a byte,
 * so any value a door passes is a value it may pass); MOKI_BAD_ARGUMENT for
 * a foreground above 15 or a background above 7. */
MOKI_API moki_status moki_set_colours(moki_door* door, uint8_t foreground, uint8_t background);

/* printf to the caller and the local screen, as moki_write: embedded codes
 * act, so text a caller typed goes through moki_verbatim first.
 * MOKI_BAD_ARGUMENT for a NULL format or one the C library refuses. */
MOKI_API moki_status moki_printf(moki_door* door, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
MOKI_API moki_status moki_vprintf(moki_door* door, const char* format, va_list arguments);

typedef enum moki_box_lines { MOKI_BOX_SINGLE = 0, MOKI_BOX_DOUBLE = 1 } moki_box_lines;
/* A box on the 80 by 25 screen, its corners at (column, row), 1-based, and
 * (column + width - 1, row + height - 1); at least 2 by 2. The inside is
 * cleared to blanks. The title (NULL or empty: none) stands centred in the
 * top line, shown as it is (no codes act), cut to width - 4. */
typedef struct moki_box {
  size_t size; /* sizeof(moki_box) */
  uint8_t column, row, width, height;
  moki_box_lines lines;
  const char* title;
  uint8_t colour; /* foreground + 16 * background */
} moki_box;
/* MOKI_BAD_ARGUMENT for a box that does not fit on 80 by 25 (rows 24 and
 * 25 are the status line's while it shows), MOKI_REFUSED for a caller
 * whose terminal is plain (no ANSI, no AVATAR: no cursor to place);
 * nothing is drawn then. */
MOKI_API moki_status moki_draw_box(moki_door* door, const moki_box* box);

/* A window: the region under a box saved, the box drawn; closing puts the
 * region back on both screens (the caller's redrawn from the saved cells)
 * with the cursor and colour as they were. Close each window once, the
 * last opened first. */
typedef struct moki_window moki_window;
MOKI_API moki_status moki_window_open(moki_door* door, const moki_box* box, moki_window** window);
/* Frees the window in any case; after the end nothing is drawn. */
MOKI_API moki_status moki_window_close(moki_door* door, moki_window* window);

/* The door's own text, paged as a display file is: the BBS's More prompt at
 * each page end (its keys: yes, no, non-stop), a stop key ending it.
 * stop_keys NULL: "sS"; stop_key may be NULL. Embedded codes act. */
MOKI_API moki_status moki_write_paged(moki_door* door, const char* text, size_t length,
                                      const char* stop_keys, moki_display_outcome* outcome,
                                      char* stop_key);

/* Shared data files, safe between the nodes of one machine. Paths are DOS
 * (C:\RA\ONELINER.DAT, through MOKI_DRIVE_C) or host paths. Each call takes
 * a lock on NAME.LCK beside the file (exclusive to change, shared to read),
 * does its work and lets go before it answers; a lock another node holds
 * is waited for up to two seconds, then MOKI_BUSY. MOKI_FILE_ERROR when the
 * file cannot be opened or written. These still answer after the end, so a
 * door can save its state on the way out. */
/* One line with CR LF after it, in one write at the file's end (created
 * when missing). MOKI_BAD_ARGUMENT for a text holding CR or LF. */
MOKI_API moki_status moki_append_line(moki_door* door, const char* path, const char* text);
/* A record of `length` bytes the same way. */
MOKI_API moki_status moki_append_record(moki_door* door, const char* path, const void* bytes,
                                        size_t length);
/* The whole content, with a NUL after it when it fits; MOKI_TOO_SMALL with
 * the length needed in *length; MOKI_NOT_FOUND when there is no file. */
MOKI_API moki_status moki_read_file(moki_door* door, const char* path, char* buffer, size_t size,
                                    size_t* length);
/* The content replaced whole: a reader sees the old or the new, never part. */
MOKI_API moki_status moki_replace_file(moki_door* door, const char* path, const void* bytes,
                                       size_t length);
/* The next content of an update, set from inside the update function. */
typedef struct moki_content moki_content;
MOKI_API moki_status moki_content_set(moki_content* next, const void* bytes, size_t length);
/* Gets the content (length 0 and existed 0 for a missing file). Answers
 * MOKI_OK to put what it set with moki_content_set in the file's place
 * (nothing set: the file stays); any other answer leaves the file and is
 * moki_update_file's answer. It runs under the lock: it must not wait for
 * the caller (no keys, no delays). */
typedef int (*moki_update_fn)(const char* content, size_t length, int existed, moki_content* next,
                              void* user);
/* A read-modify-write under the exclusive lock. */
MOKI_API moki_status moki_update_file(moki_door* door, const char* path, moki_update_fn update,
                                      void* user);

/* Where the call's BBS keeps things, as the runtime found them; each a
 * directory ending in a separator, or empty where this BBS has none.
 * RemoteAccess: the system directory from Config.RA, the node directory the
 * one the door was started in, the text directories of Config.RA and of the
 * caller's language. A drop-file BBS: the node directory is the drop
 * file's; the system directory is the RA variable's when it is set, else
 * the directory the door was started in (where the runtime looks for the
 * BBS's shared files on such a call); no text directories. */
typedef struct moki_bbs_places {
  size_t size; /* sizeof(moki_bbs_places) */
  char system_directory[MOKI_TEXT_SIZE];
  char node_directory[MOKI_TEXT_SIZE];
  char program_directory[MOKI_TEXT_SIZE];
  char language_text_directory[MOKI_TEXT_SIZE];
  char text_directory[MOKI_TEXT_SIZE];
  char drop_file[MOKI_TEXT_SIZE]; /* the drop file read; empty on RemoteAccess */
} moki_bbs_places;
MOKI_API moki_status moki_places(moki_door* door, moki_bbs_places* places);

/* The caller's record, changed for the rest of the call and written back
 * at its end (on RemoteAccess; drop-file BBSes read nothing back). The
 * status line follows at once. The security level with its limits is
 * moki_load_limits. */
/* Minutes added to (or, negative, taken from) the time left, a minute at a
 * time as the sysop's keys do; taking stops at 0 (the call then ends at
 * the next minute). MOKI_BAD_ARGUMENT beyond -1440 to 1440. */
MOKI_API moki_status moki_adjust_time(moki_door* door, int minutes);
/* The four flag sets A to D, a bit a flag (bit 0 flag 1). */
MOKI_API moki_status moki_flags(moki_door* door, uint8_t flags[4]);
MOKI_API moki_status moki_set_flags(moki_door* door, const uint8_t flags[4]);
/* --- Paging the sysop and the sysop's chat ----------------------------- */

/* The split-screen chat: what the sysop types at the local keyboard fills
 * the top half of the caller's screen, what the caller types the bottom
 * half, both ends see both; the BBS's chat texts (moki_chat_enter_text,
 * moki_chat_leave_text) open and close it, Esc at the local keyboard ends
 * it. The door's own screen is then the door's to draw again. MOKI_REFUSED
 * before the session, inside the character-sent hook, and while a chat or
 * a page is already on. */
MOKI_API moki_status moki_sysop_chat(moki_door* door);

typedef enum moki_page_outcome {
  MOKI_PAGE_ANSWERED = 0,     /* the sysop answered with Alt-C; the chat is over */
  MOKI_PAGE_NOT_ANSWERED = 1, /* the rings ran out; the wants-chat flag stays set */
  MOKI_PAGE_NOT_ALLOWED = 2   /* paging is off or outside its hours: see refusal */
} moki_page_outcome;

typedef enum moki_page_refusal {
  MOKI_PAGE_ALLOWED = 0,
  MOKI_PAGE_OFF = 1,          /* PageStat.RA: off for every node */
  MOKI_PAGE_OUTSIDE_HOURS = 2 /* by the paging hours, and not now */
} moki_page_refusal;

typedef struct moki_page_result {
  size_t size; /* sizeof(moki_page_result) */
  moki_page_outcome outcome;
  moki_page_refusal refusal;
  char hours_start[6]; /* today's paging hours, "HH:MM", empty when never set */
  char hours_end[6];
} moki_page_result;

/* The number of rings a page gives the sysop when the door has no reason
 * to choose: a ring a second. */
#define MOKI_PAGE_RINGS 15

/* The caller pages the sysop: when paging is possible now (PageStat.RA's
 * mode and today's paging hours), sets the caller's wants-chat flag, shows
 * the page and `reason` (may be NULL) on the sysop's status line and to
 * moki-monitor, rings the sysop's bell once a second for `rings` rings (1 to
 * 60) while the caller sees "Paging the sysop" and a dot a ring, and holds
 * the chat of moki_sysop_chat when the sysop answers with Alt-C. Nothing is
 * shown when paging is not possible. MOKI_REFUSED as moki_sysop_chat. */
MOKI_API moki_status moki_page_sysop(moki_door* door, const char* reason, uint8_t rings,
                                     moki_page_result* result);

/* --- Input: fields, answers, hot-key menus, the caller's terminal ------ */
/* Each waits for keys from either end, the session going on meanwhile; each
 * answers MOKI_REFUSED before the session and inside the character-sent
 * hook. Keys: Enter, Backspace, Del, Esc, the arrows, Home and End, from
 * a PC keyboard or a caller's ANSI terminal. */

/* What a field takes (moki_input_options.chars). */
#define MOKI_INPUT_PRINTABLE 0    /* every character but the controls */
#define MOKI_INPUT_DIGITS 1       /* 0 to 9 */
#define MOKI_INPUT_LETTERS 2      /* A to Z in both cases, and CP437's accented letters */
#define MOKI_INPUT_ALPHANUMERIC 3 /* both */

typedef struct moki_input_options {
  size_t size;              /* sizeof(moki_input_options) */
  uint8_t max_length;       /* 1 to 255 */
  uint8_t width;            /* columns shown, 0: max_length; a longer text scrolls in them */
  uint8_t chars;            /* MOKI_INPUT_* */
  const char* allowed;      /* NULL or "": chars decides; else exactly these characters */
  uint8_t upper_case;       /* letters go in upper-cased (before `allowed` is looked at) */
  char mask;                /* 0: shown as typed; else shown for each character (passwords) */
  const char* default_text; /* NULL or the text to start from, cursor after it */
  uint8_t colour;           /* 0: the colour in force; else the field's attribute
                               (foreground + 16 * background), ANSI and AVATAR callers */
} moki_input_options;
/* A line typed into a field at the cursor. The field draws only inside its
 * columns, with characters and backspaces (so plain callers get it too,
 * without colour); the cursor is left after the text, the colour as it
 * was. Enter answers MOKI_OK with the text in buffer (size at least
 * max_length + 1, else MOKI_TOO_SMALL before anything is read); Esc
 * answers MOKI_CANCELLED. MOKI_BAD_ARGUMENT for a max_length of 0, a chars
 * value or mask out of range, or a default text that is too long or holds
 * what the field does not take; MOKI_NO_ROOM when the field and the cursor
 * after it do not fit on the row (width + column <= 80). */
MOKI_API moki_status moki_input_text(moki_door* door, const moki_input_options* options,
                                     char* buffer, size_t size, size_t* length);
/* Waits for one of `keys` (a letter in either case; other keys are passed
 * over) and answers it in *key as the set has it. MOKI_BAD_ARGUMENT for a
 * NULL or empty set. */
MOKI_API moki_status moki_get_answer(moki_door* door, const char* keys, char* key);
/* A menu: the text written (its codes act) until a key of `keys` comes,
 * then that key, or the first one typed after it, in *key. */
MOKI_API moki_status moki_hot_key_menu(moki_door* door, const char* text, size_t length,
                                       const char* keys, char* key);
/* The same from display file `name` (shown as moki_show_display_file shows
 * it, with the More prompt). MOKI_NOT_FOUND when there is no such file. */
MOKI_API moki_status moki_hot_key_menu_file(moki_door* door, const char* name, const char* keys,
                                            char* key);

typedef struct moki_menu_options {
  size_t size;              /* sizeof(moki_menu_options) */
  const char* title;        /* NULL or "": none */
  const char* const* items; /* count texts; "&" marks the hot key ("E&xit"), "&&" is "&" */
  size_t count;
  uint8_t column, row; /* the box's top left corner; 0: centred */
} moki_menu_options;
/* A pop-up menu. An ANSI or AVATAR caller gets a box (bright white on
 * blue, the lit item black on grey) over the screen: Up, Down, Home and
 * End move the light, Enter takes it, an item's hot key (the marked
 * letter, else its first character, either case) takes that item at once.
 * What the box covered is put back at both ends afterwards, the cursor and
 * colour as they were. A plain caller gets a numbered list and types the
 * number. *chosen is the item's index (from 0); Esc answers
 * MOKI_CANCELLED. MOKI_BAD_ARGUMENT for no items; MOKI_NO_ROOM for a box
 * that does not fit columns 1 to 79 and the rows above the status line
 * (at most 21 items with a status line, 23 without). */
MOKI_API moki_status moki_popup_menu(moki_door* door, const moki_menu_options* options,
                                     size_t* chosen);

typedef struct moki_edit_options {
  size_t size;       /* sizeof(moki_edit_options) */
  uint8_t max_lines; /* 1 to 255 */
  uint8_t width;     /* the right margin, 10 to 79 columns; 0: 79 */
} moki_edit_options;
/* A message typed line by line from the start of a row, for callers of
 * every kind: a word past the margin goes on to the next line, Enter
 * begins one, Backspace at a line's start goes back into the one before.
 * Ctrl-Z, or /S alone on a line and Enter, saves: MOKI_OK with the lines
 * in buffer, each but the last followed by CR LF (empty lines at the end
 * left out). Esc, or /A alone on a line and Enter, gives up:
 * MOKI_CANCELLED. The buffer must hold max_lines * (width + 2) + 1 bytes
 * (MOKI_TOO_SMALL before anything is read); MOKI_BAD_ARGUMENT for a count
 * or margin out of range. */
MOKI_API moki_status moki_edit_message(moki_door* door, const moki_edit_options* options,
                                       char* buffer, size_t size, size_t* length);

typedef enum moki_terminal {
  MOKI_TERMINAL_PLAIN = 0,
  MOKI_TERMINAL_ANSI = 1,
  MOKI_TERMINAL_AVATAR = 2 /* takes ANSI too */
} moki_terminal;
/* Asks the caller's terminal what it takes: a cursor-position request
 * after an AVATAR cursor move. One that answers takes ANSI, and AVATAR
 * when the move moved it; one silent for half a second is plain. The
 * session's emulation follows from then on (the caller's record, and what
 * the BBS gets back, stay as the BBS wrote them; a program run with
 * moki_run_external brings the BBS's word back). It writes over the first
 * columns of the cursor's row and leaves the cursor at its start: call it
 * on an empty row. Keys typed meanwhile are kept. A local caller, or a
 * call with no line, is not asked: *found is the emulation in force. The
 * kit option detect_terminal does the same at session start for a remote
 * caller the BBS gave as plain. */
MOKI_API moki_status moki_detect_terminal(moki_door* door, moki_terminal* found);

#ifdef __cplusplus
}
#endif

#endif /* MOKI_MOKI_H */
