// The string table. Texts are the product's own and are shown as they
// stand, spelling included: screens and tests compare them exactly.

#include <array>

#include "res/resource_ids.h"
#include "res/resources.h"

// Where the connection-error text sends the user for set-up help. A
// placeholder under a reserved example name until the service has one.
#define ZINTU_WAP_ADDRESS u"wap.zintu.example"

namespace res {
namespace {

// Rows pair an id with its UTF-16 text. Long texts are split into adjacent literals, which the
// compiler joins without adding anything, so the space before a closing quote matters: without it
// the first-run text would read "thatthe phone". The connection error joins its address the same
// way, which is why that address is a macro: a constexpr variable cannot be pasted between
// literals. Some rows are fragments, not whole messages: with the name Ann, the contact
// confirmation becomes: You are about to delete "Ann" from your contact list. Editing one half
// therefore means checking it against the other.
constexpr core::StringResource kStrings[] = {
    {IDS_NO_SOCKETS, u"Network sockets could not be started."},
    {IDS_LOADING, u"Loading..."},
    {IDS_APP_NAME, u"zintu"},
    {IDS_FIRST_RUN,
     u"Starting zintu for the first time. We are about to perform a few tests to ensure that "
     u"the phone is configured correctly"},
    {IDS_TCP, u"TCP"},
    {IDS_HTTP, u"HTTP"},
    {IDS_MANUAL, u"Manual"},
    {IDS_CONNECT_TYPE_HINT, u"Please select your connection type below. If you are unsure, try TCP first."},
    {IDS_SERVER, u"Server"},
    {IDS_PORT, u"Port"},
    {IDS_CONNECT, u"Connect"},
    {IDS_CONNECTION_TYPE, u"Connection Type"},
    {IDS_LOGIN, u"Login"},
    {IDS_REGISTER, u"Register"},
    {IDS_FORGOT_DETAILS, u"Forgot Details"},
    {IDS_USERNAME, u"Username"},
    {IDS_PASSWORD, u"Password"},
    {IDS_CONNECT_TO, u"Connect to:"},
    {IDS_SAVE_PASSWORD, u"Save Password"},
    {IDS_SIGN_IN_INVISIBLE, u"Sign in as Invisible"},
    {IDS_GATEWAY_MSN, u"MSN"},
    {IDS_GATEWAY_YAHOO, u"Yahoo!"},
    {IDS_GATEWAY_GOOGLE_TALK, u"Google Talk"},
    {IDS_GATEWAY_AIM, u"AIM"},
    {IDS_SHOW_OFFLINE, u"Show offline contacts"},
    {IDS_MOBILE_NUMBER, u"Mobile Number"},
    {IDS_COUNTRY_CODE_HINT, u"(Inc. Country Code)"},
    {IDS_FORGOT_DETAILS_HINT, u"Your username and password will be sent by SMS to your mobile phone."},
    {IDS_CONTINUE, u"Continue"},
    {IDS_CONNECTION_ERROR,
     u"Connection Error.Please go to HELP on " ZINTU_WAP_ADDRESS u" for info on how to setup your mobile phone."},
    {IDS_WELCOME, u"Welcome to zintu"},
    {IDS_TCP_TEST_OK, u"Connection test using TCP is successful. Please select:"},
    {IDS_OR, u"Or"},
    {IDS_REGISTRATION, u"Registration"},
    {IDS_ERROR, u"Error"},
    {IDS_PING, u"Ping"},
    {IDS_TESTING_CONNECTION, u"Testing Connection..."},
    {IDS_ADD_CONTACT, u"Add Contact"},
    {IDS_TYPE_OF_CONTACT, u"Type of Contact:"},
    {IDS_INVITE_FRIEND, u"Invite Friend"},
    {IDS_INVITE_HINT, u"Invite your friends to join zintu. Get bonus credit when they activate their account."},
    {IDS_YOUR_NAME, u"Your name"},
    {IDS_DESTINATION_NUMBER, u"Destination Number"},
    {IDS_ORIGIN_NUMBER, u"Origin Number"},
    {IDS_VOIP_CALL, u"VoIP Call"},
    {IDS_CALL_NOW, u"Call Now"},
    {IDS_HELP, u"Help?"},
    {IDS_CONNECTION_LOST, u"Connection to sever is lost. Please reconnect."},
    {IDS_SERVER_REQUIRED, u"Server is required."},
    {IDS_PORT_REQUIRED, u"Port is required."},
    {IDS_CONNECTION, u"Connection"},
    {IDS_CONNECTING, u"Connecting..."},
    {IDS_LOGGING_IN, u"Logging in..."},
    {IDS_DOWNLOADING_CONTACTS, u"Downloading contact list..."},
    {IDS_SUCCESS, u"Success"},
    {IDS_CONTACTS, u"Contacts"},
    {IDS_MAIL_PREFIX, u"Mail("},
    {IDS_CHAT_ROOMS, u"Chat Rooms"},
    {IDS_MAKE_CALL, u"Make Call"},
    {IDS_ZINTU_USERNAME, u"zintu Username"},
    {IDS_ADD_ZINTU_CONTACT, u"Add zintu contact"},
    {IDS_SHARE_MOBILE, u"Share my mobile number"},
    {IDS_SUBMIT, u"Submit"},
    {IDS_ROOM_NAME, u"Room Name"},
    {IDS_DISPLAY_NAME, u"Display Name"},
    {IDS_MSN_USERNAME, u"MSN Username"},
    {IDS_YAHOO_ID, u"Yahoo! ID"},
    {IDS_AIM_USERNAME, u"AIM Username"},
    {IDS_UPDATE, u"Update"},
    {IDS_NEW_ROOM_NAME, u"New room name"},
    {IDS_CREATE_ROOM, u"Create Room"},
    {IDS_CREATE, u"Create"},
    // The form of an MSN user name, shown under the user-name label.
    {IDS_MSN_HINT, u"e.g. yourname@example.com"},
    {IDS_SAVE, u"Save"},
    {IDS_SEARCH_ROOM, u"Search Room"},
    {IDS_SEARCH, u"Search"},
    {IDS_DELETE_GROUP, u"Delete Group"},
    {IDS_DELETE_CONTACT, u"Delete Contact"},
    {IDS_MOVE_TO_GROUP, u"Move to Group"},
    {IDS_SEND_MAIL, u"Send Mail"},
    // Cut short in the product as well; the welcome screen shows it so.
    {IDS_HTTP_TEST_OK, u"Connection test using HTTP is successful. Please"},
    {IDS_BLOCKED_USERS, u"Blocked Users"},
    {IDS_LOGOUT, u"Logout"},
    {IDS_LOGGING_OUT, u"Logging Out..."},
    {IDS_RETRIEVING_INFO, u"Retrieving Info..."},
    {IDS_CONFIRM, u"Confirm"},
    {IDS_REQUEST_CALL_BACK, u"Request Call Back..."},
    {IDS_RETRIEVING_HELP, u"Retrieving Help"},
    {IDS_ZINTU_USERNAME_REQUIRED, u"zintu Username is required"},
    {IDS_BLOCK_USER, u"Block User"},
    {IDS_GOOGLE_TALK_USERNAME, u"GoogleTalk Username"},
    {IDS_ANNOUNCEMENT, u"Announcement"},
    // The delete confirmations are built as before + quoted name + after.
    {IDS_DELETE_CONTACT_BEFORE, u"You are about to delete \""},
    {IDS_DELETE_AFTER, u"\" from your contact list."},
    {IDS_WARNING, u"Warning"},
    {IDS_GROUP_NOT_EMPTY, u"Group must be empty and must not contain hidden contacts"},
    {IDS_DELETE_GROUP_BEFORE, u"You are about to delete the group\""},
    {IDS_PROCESSING, u"Processing..."},
    {IDS_NEW_GROUP_NAME, u"New Group Name"},
    {IDS_IMS, u"IMs"},
    {IDS_DISCONNECT, u"Disconnect"},
    {IDS_SETTINGS_NOT_SAVED,
     u"Your settings could not be saved. Free some space on the device; until then, changes are lost when zintu "
     u"closes."},
    {IDS_GROUP_CHAT, u"Group Chat"},
    {IDS_PHOTO_TOO_LARGE, u"The File is too large,must less than 150K"},
    {IDS_MOBILE_NUMBER_REQUIRED, u"Mobile Number is required."},
};

}  // namespace

// The span takes its length from the array, so a new row is picked up without a count to maintain.
// It copies nothing: the array has static storage, so the span stays valid for the whole run. The
// array is private to this file, which makes this function the way other code reaches it.
// RegisterAppResources puts the span in the table it registers; LoadStringResource asks the
// platform for a text instead of searching here.
std::span<const core::StringResource> AppStrings() { return kStrings; }

// Uses the macro that is also pasted into the connection-error text, so changing the define
// changes both and the two cannot drift apart. The function has to stay above the #undef, after
// which the name no longer exists. The view covers the 17 characters of the literal, without its
// terminator, and stays valid for the whole run. It is a bare host name, with no scheme or path.
std::u16string_view WapSiteAddress() { return ZINTU_WAP_ADDRESS; }

// This address is written only here: no row of the string table contains it, so changing it leaves
// the table's texts as they are, unlike the WAP address. It too is a bare host name, and the view
// points at a literal, so it may be kept for the whole run.
std::u16string_view WebSiteAddress() { return u"www.zintu.example"; }

#undef ZINTU_WAP_ADDRESS

}  // namespace res
