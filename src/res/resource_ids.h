/*
 * Gives compile-time numbers to the program's bitmaps, icon cells, dialog templates, controls,
 * soft-key bars, commands and texts, so that screens and resource tables name a resource the same
 * way. The dialog table returned by AppDialogTemplates() and the menu table returned by AppMenus()
 * are keyed by these constants, and a screen asks for a resource by the same constant. A number is
 * unique only within its kind, apart from a few dialog names that share one template on purpose.
 * Some groups carry meaning in their order and are used by adding an offset, so their values must
 * move together.
 */
#pragma once

// Ids of the application's resources. A string and a menu may share a
// number (158): they are different kinds of resource.

// Icons.
inline constexpr unsigned IDI_MAINFRAME = 128;

// Bitmaps.
inline constexpr unsigned IDB_SPLASH = 138;             // 118 x 140, also the screens' background
inline constexpr unsigned IDB_ICON_STRIP = 144;         // 25 cells of 12 x 12
// The four check box pictures are not numbered by state: checked is 146, while highlighted,
// highlighted and checked, and unchecked are 154, 155 and 156. Choose one by name for each
// combination of the two flags; adding a flag to a base id gives the wrong picture.
inline constexpr unsigned IDB_CHECK_CHECKED = 146;      // 12 x 12
inline constexpr unsigned IDB_TREE_TILE = 147;          // 120 x 120
inline constexpr unsigned IDB_ARROW_UP = 148;           // 8 x 4
inline constexpr unsigned IDB_ARROW_DOWN = 149;         // 8 x 4, also the drop-down arrow
// B has the lower number of the two blocks (151, against 152 for A), so stepping up from the first
// id gives B before A.
inline constexpr unsigned IDB_PROGRESS_BLOCK_B = 151;   // 12 x 12
inline constexpr unsigned IDB_PROGRESS_BLOCK_A = 152;   // 12 x 12
// The cells have the same 12-pixel edge as CSearchProfileDlg::kCellSize. A strip with another cell
// size needs the code that cuts it into frames changed as well.
inline constexpr unsigned IDB_LOADING_STRIP = 153;      // 4 cells of 12 x 12
inline constexpr unsigned IDB_CHECK_HIGHLIGHTED = 154;  // 12 x 12, not checked
inline constexpr unsigned IDB_CHECK_HIGHLIGHTED_CHECKED = 155;
inline constexpr unsigned IDB_CHECK_UNCHECKED = 156;
inline constexpr unsigned IDB_PICTURE = 223;         // picture placeholder
inline constexpr unsigned IDB_PICTURE_FAILED = 231;  // crossed-out picture

// Cells of IDB_ICON_STRIP (the tree's image indices).
inline constexpr int kIconCellSize = 12;
// Five single cells (0 to 4) plus five networks of four states each: 5 + 5 * 4 = 25, so the last
// valid index is 24. A new network or state needs a wider strip, a new count here and new first
// cells below.
inline constexpr int kIconCellCount = 25;
inline constexpr int ICON_CHAT_ROOMS = 0;
inline constexpr int ICON_MAIL_READ = 1;
inline constexpr int ICON_MAIL_UNREAD = 2;
inline constexpr int ICON_GROUP_EXPANDED = 3;
inline constexpr int ICON_GROUP_COLLAPSED = 4;
// Contacts: first cell of each network, then online, away, busy, offline.
inline constexpr int ICON_OWN_NETWORK = 5;
// A contact's cell is its network's first cell plus the state: 0 online, 1 away, 2 busy, 3
// offline. A busy MSN contact is 9 + 2 = 11. The bases therefore stay four apart; a state above 3
// would run into the next network's cells.
inline constexpr int ICON_MSN = 9;
// Google Talk comes before Yahoo here, but after it in the gateway strings. A gateway index can't
// be turned into an icon by arithmetic: index 1 is Yahoo among the strings, yet 9 + 4 * 1 = 13 is
// this Google Talk cell.
inline constexpr int ICON_GOOGLE_TALK = 13;
inline constexpr int ICON_YAHOO = 17;
// The last group: its offline cell is 21 + 3 = 24, the final cell of the strip.
inline constexpr int ICON_AIM = 21;

// Dialog templates. Several classes share 178 and 204.
inline constexpr unsigned IDD_MAIN = 102;
inline constexpr unsigned IDD_ADD_MOBILE_CONTACT = 104;
inline constexpr unsigned IDD_SMS = 105;
inline constexpr unsigned IDD_ACCEPT_CALL = 106;
inline constexpr unsigned IDD_EDIT_TEXT = 129;
inline constexpr unsigned IDD_LOGIN = 132;
inline constexpr unsigned IDD_CONNECT_TYPE = 169;
inline constexpr unsigned IDD_MANUAL_SERVER = 170;
inline constexpr unsigned IDD_REGISTER = 171;
inline constexpr unsigned IDD_FORGOT_DETAILS = 172;
inline constexpr unsigned IDD_WELCOME = 173;
inline constexpr unsigned IDD_MESSAGE_BOX = 175;
inline constexpr unsigned IDD_PROGRESS = 176;
inline constexpr unsigned IDD_ADD_CONTACT = 177;
inline constexpr unsigned IDD_ADD_ZINTU_CONTACT = 178;
// Shares number 178 with the add-contact and emoticon screens, and the dialog table has a single
// row for it, under IDD_ADD_ZINTU_CONTACT. Giving this name a number of its own also requires a
// new row in that table. A change to the shared row reaches all three names.
inline constexpr unsigned IDD_CREATE_ROOM = 178;
inline constexpr unsigned IDD_EMOTICONS = 178;
inline constexpr unsigned IDD_INVITE_FRIEND = 180;
inline constexpr unsigned IDD_MAKE_CALL = 181;
inline constexpr unsigned IDD_VOIP_STATUS = 185;
inline constexpr unsigned IDD_VOIP_CALL = 187;
inline constexpr unsigned IDD_CONTACTS = 192;
inline constexpr unsigned IDD_PAGE_VIEWER = 194;
inline constexpr unsigned IDD_IM_SETUP = 202;
inline constexpr unsigned IDD_SEARCH_ROOM = 203;
inline constexpr unsigned IDD_POPUP_MENU = 204;
// Number 204 likewise has one row, listed under IDD_POPUP_MENU, which also serves the option
// picker. Code that gets only the number can't tell which of these screens is meant.
inline constexpr unsigned IDD_CHAT_ROOM_MENU = 204;
inline constexpr unsigned IDD_OPTION_PICKER = 204;
inline constexpr unsigned IDD_CONTACT_DETAILS = 214;
inline constexpr unsigned IDD_OTHER_IM = 215;
inline constexpr unsigned IDD_SIGN_IM = 216;
inline constexpr unsigned IDD_MAIN_MENU = 217;
inline constexpr unsigned IDD_HELP = 219;
inline constexpr unsigned IDD_CONTACT_REQUEST = 224;
inline constexpr unsigned IDD_SEND_PHOTO = 225;
inline constexpr unsigned IDD_ACTIVATE_ACCOUNT = 226;
inline constexpr unsigned IDD_RESEND_CODE = 227;
inline constexpr unsigned IDD_IM_SESSION = 232;
inline constexpr unsigned IDD_ALERT = 233;

// Controls of template 129 (one edit per kind of entry).
inline constexpr unsigned IDC_EDIT_PASSWORD = 1000;
// Text and number entry are multi-line edits that scroll vertically; the password edit is a single
// line that scrolls sideways and masks its input. The number edit also takes digits only. The
// template creates all three without the visible style, so one stays hidden until code shows it.
inline constexpr unsigned IDC_EDIT_TEXT = 1001;
inline constexpr unsigned IDC_EDIT_NUMBER = 1002;
// Controls of template 105.
inline constexpr unsigned IDC_SMS_NUMBER = 1005;
inline constexpr unsigned IDC_SMS_MESSAGE = 1006;
// The template makes this an owner-draw button, so its caption "Button1" appears only if the
// drawing code paints it.
inline constexpr unsigned IDC_SMS_SEND = 1007;
inline constexpr unsigned IDC_SMS_NUMBER_LABEL = 1008;
inline constexpr unsigned IDC_SMS_MESSAGE_LABEL = 1009;

// Soft-key menus (IDR_) and their commands (ID_). Each bar has at most a
// left and a right soft key.
inline constexpr unsigned IDR_MENU_EXIT_CONTINUE = 158;
// Command numbers are distinct across bars even where the text is the same: "Continue" is 32772
// here, 32780 beside "Back" and 32790 on its own. A handler mapped to one does not catch the
// others, so a screen that changes its bar must map the new bar's commands too. They start above
// 0x8000 (32768), well clear of the control ids near 1000, and must fit the 16 bits WM_COMMAND has
// for an id.
inline constexpr unsigned ID_EXITCONTINUE_EXIT = 32771;
inline constexpr unsigned ID_EXITCONTINUE_CONTINUE = 32772;

inline constexpr unsigned IDR_MENU_BACK_SEND = 160;
inline constexpr unsigned ID_BACKSEND_BACK = 32773;
inline constexpr unsigned ID_BACKSEND_SEND = 32774;

inline constexpr unsigned IDR_MENU_BACK_CONTINUE = 164;
inline constexpr unsigned ID_BACKCONTINUE_BACK = 32779;
inline constexpr unsigned ID_BACKCONTINUE_CONTINUE = 32780;

inline constexpr unsigned IDR_MENU_EXIT = 165;
inline constexpr unsigned ID_EXIT_EXIT = 32781;

inline constexpr unsigned IDR_MENU_BACK = 174;
inline constexpr unsigned ID_BACK_BACK = 32783;

inline constexpr unsigned IDR_MENU_CONTINUE = 183;
inline constexpr unsigned ID_CONTINUE_CONTINUE = 32790;

inline constexpr unsigned IDR_MENU_CLOSE = 184;
inline constexpr unsigned ID_CLOSE_CLOSE = 32786;

inline constexpr unsigned IDR_MENU_ACCEPT_REJECT = 188;
// The agreeing command is on the left key here, while the No/Ok bar has it on the right. Don't
// assume a side for the positive answer.
inline constexpr unsigned ID_ACCEPTREJECT_ACCEPT = 32784;
inline constexpr unsigned ID_ACCEPTREJECT_REJECT = 32785;

inline constexpr unsigned IDR_MENU_BACK_HANGUP = 191;
// Back is the left key although its number is the higher one: the order in the menu table decides
// the side, not the numeric order.
inline constexpr unsigned ID_BACKHANGUP_BACK = 32789;
inline constexpr unsigned ID_BACKHANGUP_HANGUP = 32788;

inline constexpr unsigned IDR_MENU_CLOSE_MENU = 195;
inline constexpr unsigned ID_CLOSEMENU_CLOSE = 32791;
inline constexpr unsigned ID_CLOSEMENU_MENU = 32792;

inline constexpr unsigned IDR_MENU_BACK_SELECT = 205;
inline constexpr unsigned ID_BACKSELECT_BACK = 32794;
inline constexpr unsigned ID_BACKSELECT_SELECT = 32795;

inline constexpr unsigned IDR_MENU_CONTACTS = 206;
// "Menu" is the only command of this bar and so sits on the left key, as in the chat bar. In the
// Close/Menu and Back/Menu bars it is on the right.
inline constexpr unsigned ID_CONTACTS_MENU = 32796;

inline constexpr unsigned IDR_MENU_BACK_UNBLOCK = 207;
inline constexpr unsigned ID_BACKUNBLOCK_BACK = 32798;
inline constexpr unsigned ID_BACKUNBLOCK_UNBLOCK = 32799;

inline constexpr unsigned IDR_MENU_CLOSE_INSERT = 208;
inline constexpr unsigned ID_CLOSEINSERT_CLOSE = 32800;
inline constexpr unsigned ID_CLOSEINSERT_INSERT = 32802;

inline constexpr unsigned IDR_MENU_BACK_FINISH = 209;
inline constexpr unsigned ID_BACKFINISH_BACK = 32804;
inline constexpr unsigned ID_BACKFINISH_FINISH = 32805;

inline constexpr unsigned IDR_MENU_CHAT = 211;
inline constexpr unsigned ID_CHAT_MENU = 32807;

inline constexpr unsigned IDR_MENU_BACK_MENU = 220;
inline constexpr unsigned ID_BACKMENU_BACK = 32810;
inline constexpr unsigned ID_BACKMENU_MENU = 32813;

inline constexpr unsigned IDR_MENU_NO_OK = 230;
inline constexpr unsigned ID_NOOK_NO = 32814;
inline constexpr unsigned ID_NOOK_OK = 32815;

// The progress window's "switched" bar. No menu resource has this id: a
// bar asked for it is not created, which leaves the window without soft
// keys.
inline constexpr unsigned IDR_MENU_NO_SOFT_KEYS = 235;

// Strings.
inline constexpr unsigned IDS_NO_SOCKETS = 103;
// Texts have their own number space: 160 is both IDS_TCP and IDR_MENU_BACK_SEND, and 169 is both
// IDS_LOGIN and IDD_CONNECT_TYPE. The compiler sees plain unsigned values, so passing an id of the
// wrong kind still builds.
inline constexpr unsigned IDS_LOADING = 157;
inline constexpr unsigned IDS_APP_NAME = 158;
inline constexpr unsigned IDS_FIRST_RUN = 159;
inline constexpr unsigned IDS_TCP = 160;
inline constexpr unsigned IDS_HTTP = 161;
inline constexpr unsigned IDS_MANUAL = 162;
inline constexpr unsigned IDS_CONNECT_TYPE_HINT = 163;
inline constexpr unsigned IDS_SERVER = 164;
inline constexpr unsigned IDS_PORT = 165;
inline constexpr unsigned IDS_CONNECT = 166;
inline constexpr unsigned IDS_CONNECTION_TYPE = 168;
inline constexpr unsigned IDS_LOGIN = 169;
inline constexpr unsigned IDS_REGISTER = 170;
inline constexpr unsigned IDS_FORGOT_DETAILS = 171;
inline constexpr unsigned IDS_USERNAME = 172;
inline constexpr unsigned IDS_PASSWORD = 173;
inline constexpr unsigned IDS_CONNECT_TO = 174;
inline constexpr unsigned IDS_SAVE_PASSWORD = 175;
inline constexpr unsigned IDS_SIGN_IN_INVISIBLE = 176;
// The four IM gateways in their usual order; the gateway at index i is
// IDS_GATEWAY_MSN + i.
inline constexpr unsigned IDS_GATEWAY_MSN = 177;
inline constexpr unsigned IDS_GATEWAY_YAHOO = 178;
inline constexpr unsigned IDS_GATEWAY_GOOGLE_TALK = 179;
// The highest gateway index is 3, giving 177 + 3 = 180. Index 4 would give 181, the text for
// showing offline contacts, so a fifth gateway can't simply be added at the end.
inline constexpr unsigned IDS_GATEWAY_AIM = 180;
inline constexpr unsigned IDS_SHOW_OFFLINE = 181;
inline constexpr unsigned IDS_MOBILE_NUMBER = 182;
inline constexpr unsigned IDS_COUNTRY_CODE_HINT = 183;
inline constexpr unsigned IDS_FORGOT_DETAILS_HINT = 185;
inline constexpr unsigned IDS_CONTINUE = 186;
inline constexpr unsigned IDS_CONNECTION_ERROR = 187;
inline constexpr unsigned IDS_WELCOME = 188;
inline constexpr unsigned IDS_TCP_TEST_OK = 189;
inline constexpr unsigned IDS_OR = 191;
inline constexpr unsigned IDS_REGISTRATION = 192;
inline constexpr unsigned IDS_ERROR = 193;
inline constexpr unsigned IDS_PING = 194;
inline constexpr unsigned IDS_TESTING_CONNECTION = 195;
inline constexpr unsigned IDS_ADD_CONTACT = 196;
inline constexpr unsigned IDS_TYPE_OF_CONTACT = 197;
inline constexpr unsigned IDS_INVITE_FRIEND = 198;
inline constexpr unsigned IDS_INVITE_HINT = 199;
inline constexpr unsigned IDS_YOUR_NAME = 200;
inline constexpr unsigned IDS_DESTINATION_NUMBER = 201;
inline constexpr unsigned IDS_ORIGIN_NUMBER = 202;
inline constexpr unsigned IDS_VOIP_CALL = 203;
inline constexpr unsigned IDS_CALL_NOW = 204;
inline constexpr unsigned IDS_HELP = 205;
inline constexpr unsigned IDS_CONNECTION_LOST = 207;
inline constexpr unsigned IDS_SERVER_REQUIRED = 214;
inline constexpr unsigned IDS_PORT_REQUIRED = 215;
inline constexpr unsigned IDS_CONNECTION = 216;
inline constexpr unsigned IDS_CONNECTING = 217;
inline constexpr unsigned IDS_LOGGING_IN = 219;
inline constexpr unsigned IDS_DOWNLOADING_CONTACTS = 220;
inline constexpr unsigned IDS_SUCCESS = 221;
inline constexpr unsigned IDS_CONTACTS = 223;
inline constexpr unsigned IDS_MAIL_PREFIX = 224;
inline constexpr unsigned IDS_CHAT_ROOMS = 225;
inline constexpr unsigned IDS_MAKE_CALL = 226;
inline constexpr unsigned IDS_ZINTU_USERNAME = 227;
inline constexpr unsigned IDS_ADD_ZINTU_CONTACT = 228;
inline constexpr unsigned IDS_SHARE_MOBILE = 229;
inline constexpr unsigned IDS_SUBMIT = 243;
inline constexpr unsigned IDS_ROOM_NAME = 255;
inline constexpr unsigned IDS_DISPLAY_NAME = 256;
inline constexpr unsigned IDS_MSN_USERNAME = 257;
inline constexpr unsigned IDS_YAHOO_ID = 258;
inline constexpr unsigned IDS_AIM_USERNAME = 260;
inline constexpr unsigned IDS_UPDATE = 262;
inline constexpr unsigned IDS_NEW_ROOM_NAME = 263;
inline constexpr unsigned IDS_CREATE_ROOM = 264;
inline constexpr unsigned IDS_CREATE = 265;
inline constexpr unsigned IDS_MSN_HINT = 269;
inline constexpr unsigned IDS_SAVE = 270;
inline constexpr unsigned IDS_SEARCH_ROOM = 271;
inline constexpr unsigned IDS_SEARCH = 272;
inline constexpr unsigned IDS_DELETE_GROUP = 287;
inline constexpr unsigned IDS_DELETE_CONTACT = 291;
inline constexpr unsigned IDS_MOVE_TO_GROUP = 292;
inline constexpr unsigned IDS_SEND_MAIL = 299;
inline constexpr unsigned IDS_HTTP_TEST_OK = 300;
inline constexpr unsigned IDS_BLOCKED_USERS = 302;
inline constexpr unsigned IDS_LOGOUT = 309;
inline constexpr unsigned IDS_LOGGING_OUT = 310;
inline constexpr unsigned IDS_RETRIEVING_INFO = 311;
inline constexpr unsigned IDS_CONFIRM = 312;
inline constexpr unsigned IDS_REQUEST_CALL_BACK = 313;
inline constexpr unsigned IDS_RETRIEVING_HELP = 314;
inline constexpr unsigned IDS_ZINTU_USERNAME_REQUIRED = 318;
inline constexpr unsigned IDS_BLOCK_USER = 321;
inline constexpr unsigned IDS_GOOGLE_TALK_USERNAME = 326;
inline constexpr unsigned IDS_ANNOUNCEMENT = 327;
inline constexpr unsigned IDS_DELETE_CONTACT_BEFORE = 332;
inline constexpr unsigned IDS_DELETE_AFTER = 333;
inline constexpr unsigned IDS_WARNING = 334;
inline constexpr unsigned IDS_GROUP_NOT_EMPTY = 335;
inline constexpr unsigned IDS_DELETE_GROUP_BEFORE = 336;
inline constexpr unsigned IDS_PROCESSING = 338;
inline constexpr unsigned IDS_NEW_GROUP_NAME = 339;
inline constexpr unsigned IDS_IMS = 349;
inline constexpr unsigned IDS_DISCONNECT = 350;
inline constexpr unsigned IDS_SETTINGS_NOT_SAVED = 351;
inline constexpr unsigned IDS_GROUP_CHAT = 352;
// The page viewer keeps its own literal for an oversized photo, CSearchProfileDlg::kTooLargeText,
// as it does for its loading, error and warning texts. Rewording the string resource leaves the
// viewer's literals unchanged.
inline constexpr unsigned IDS_PHOTO_TOO_LARGE = 353;
inline constexpr unsigned IDS_MOBILE_NUMBER_REQUIRED = 354;
