#pragma once

// The rights word of a user: independent bits, tested by host and plug-in.
enum zemUserRights : unsigned int
{
    ZEM_RIGHT_EDIT_PROGRAM_SETTINGS = 0x10,
    ZEM_RIGHT_EDIT_CONFIG_SECURITY = 0x20,
    ZEM_RIGHT_EDIT_USERS = 0x40,
    ZEM_RIGHT_EDIT_SETUPS = 0x80,
    ZEM_RIGHT_CLEAR_DATA = 0x100,
    ZEM_RIGHT_CONNECT = 0x200,
    ZEM_RIGHT_LOAD_SETUPS = 0x400,  // guards the main window's "Edit offline"
    ZEM_RIGHT_EDIT_OFFLINE = 0x800, // guards the main window's "Load setup"
    ZEM_RIGHT_HIDDEN_SERVICE = 0x1000,
    ZEM_RIGHT_EDIT_SCRIPTS = 0x2000,
    ZEM_RIGHT_CALIBRATION = 0x4000,
    ZEM_RIGHT_CUSTOM_CALCULATIONS = 0x8000,
};

constexpr unsigned int ZEM_ROLE_SUPER_USER = 0xEFF0;
constexpr unsigned int ZEM_ROLE_NORMAL_USER = 0x8F90;
constexpr unsigned int ZEM_ROLE_OPERATOR = 0x300;
