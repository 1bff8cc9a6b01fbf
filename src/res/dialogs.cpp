// Dialog templates. Every screen is laid out in code and placed over the
// whole work area by the dialog layer, so most templates are empty and their
// size only records the design; the text entry dialog and the SMS screen
// take their controls from here and re-lay them in code.

#include "res/resource_ids.h"
#include "res/resources.h"

namespace res {
namespace {

// Window and control styles these templates use.
constexpr DWORD kChild = 0x40000000;
constexpr DWORD kVisible = 0x10000000;
constexpr DWORD kVScroll = 0x00200000;
constexpr DWORD kBorder = 0x00800000;
constexpr DWORD kGroup = 0x00020000;
constexpr DWORD kTabStop = 0x00010000;
constexpr DWORD kEditMultiLine = 0x0004;
constexpr DWORD kEditPassword = 0x0020;
constexpr DWORD kEditAutoVScroll = 0x0040;
constexpr DWORD kEditAutoHScroll = 0x0080;
constexpr DWORD kEditNumber = 0x2000;
constexpr DWORD kButtonOwnerDraw = 0x000B;

// A full work area (240 x 270 pixels) in dialog units.
constexpr short kFullCx = 192;
constexpr short kFullCy = 166;

// Three hidden edits, one per kind of entry; the dialog shows the one its
// mode needs and moves it under its title band.
constexpr core::DialogTemplateItem kEditTextItems[] = {
    {IDC_EDIT_PASSWORD, u"EDIT", kChild | kBorder | kTabStop | kEditPassword | kEditAutoHScroll, u"", 4, 20, 178, 14},
    {IDC_EDIT_TEXT, u"EDIT", kChild | kBorder | kTabStop | kEditMultiLine | kEditAutoVScroll, u"", 4, 20, 178, 120},
    {IDC_EDIT_NUMBER, u"EDIT", kChild | kBorder | kTabStop | kEditMultiLine | kEditAutoVScroll | kEditNumber, u"", 4,
     20, 178, 120},
};

constexpr core::DialogTemplateItem kSmsItems[] = {
    {IDC_SMS_NUMBER, u"EDIT", kChild | kVisible | kTabStop | kEditNumber | kEditAutoHScroll, u"", 7, 18, 149, 14},
    {IDC_SMS_MESSAGE, u"EDIT", kChild | kVisible | kTabStop | kVScroll | kEditMultiLine | kEditAutoVScroll, u"", 7, 50,
     149, 60},
    {IDC_SMS_SEND, u"BUTTON", kChild | kVisible | kTabStop | kButtonOwnerDraw, u"Button1", 7, 116, 50, 14},
    {IDC_SMS_NUMBER_LABEL, u"STATIC", kChild | kVisible | kGroup, u"Mobile Number", 7, 6, 149, 10},
    {IDC_SMS_MESSAGE_LABEL, u"STATIC", kChild | kVisible | kGroup, u"SMS Message", 7, 38, 149, 10},
};

constexpr core::DialogTemplate kDialogs[] = {
    {IDD_MAIN, kFullCx, kFullCy},
    {IDD_ADD_MOBILE_CONTACT, kFullCx, kFullCy},
    {IDD_SMS, 163, 138, kSmsItems, u"MS Sans Serif", 8},
    {IDD_ACCEPT_CALL, kFullCx, kFullCy},
    {IDD_EDIT_TEXT, 186, 149, kEditTextItems},
    {IDD_LOGIN, kFullCx, kFullCy},
    {IDD_CONNECT_TYPE, kFullCx, kFullCy},
    {IDD_MANUAL_SERVER, kFullCx, kFullCy},
    {IDD_REGISTER, kFullCx, kFullCy},
    {IDD_FORGOT_DETAILS, kFullCx, kFullCy},
    {IDD_WELCOME, kFullCx, kFullCy},
    {IDD_MESSAGE_BOX, 186, 90},
    {IDD_PROGRESS, 186, 90},
    {IDD_ADD_CONTACT, kFullCx, kFullCy},
    {IDD_ADD_ZINTU_CONTACT, kFullCx, kFullCy},
    {IDD_INVITE_FRIEND, kFullCx, kFullCy},
    {IDD_MAKE_CALL, kFullCx, kFullCy},
    {IDD_VOIP_STATUS, kFullCx, kFullCy},
    {IDD_VOIP_CALL, kFullCx, kFullCy},
    {IDD_CONTACTS, kFullCx, kFullCy},
    {IDD_PAGE_VIEWER, kFullCx, kFullCy},
    {IDD_IM_SETUP, kFullCx, kFullCy},
    {IDD_SEARCH_ROOM, kFullCx, kFullCy},
    {IDD_POPUP_MENU, kFullCx, kFullCy},
    {IDD_CONTACT_DETAILS, kFullCx, kFullCy},
    {IDD_OTHER_IM, kFullCx, kFullCy},
    {IDD_SIGN_IM, kFullCx, kFullCy},
    {IDD_MAIN_MENU, kFullCx, kFullCy},
    {IDD_HELP, 186, 95},
    {IDD_CONTACT_REQUEST, kFullCx, kFullCy},
    {IDD_SEND_PHOTO, kFullCx, kFullCy},
    {IDD_ACTIVATE_ACCOUNT, kFullCx, kFullCy},
    {IDD_RESEND_CODE, kFullCx, kFullCy},
    {IDD_IM_SESSION, 186, 90},
    {IDD_ALERT, 186, 90},
};

}  // namespace

std::span<const core::DialogTemplate> AppDialogTemplates() { return kDialogs; }

}  // namespace res
