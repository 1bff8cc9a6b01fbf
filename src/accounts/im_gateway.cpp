/*
 * Keeps the IM gateways in one constant table and looks them up by position or by string id. Both
 * lookups hand out the table's own entries, so callers own nothing and the result stays valid
 * while the program runs.
 */
#include "accounts/im_gateway.h"

#include "res/resource_ids.h"
#include "store/network_codes.h"

namespace {

constexpr ImGateway kGateways[kImGatewayCount] = {
    {IDS_GATEWAY_MSN, ImAccountBlock::MSN, NET_MSN, u"MSN", u"Connecting to MSN", u"Disconnecting from MSN",
     u"MSN Setup"},
    {IDS_GATEWAY_YAHOO, ImAccountBlock::YAHOO, NET_YAHOO, u"Yahoo!", u"Connecting to Yahoo!",
     u"Disconnecting from Yahoo!", u"Yahoo! Setup"},
    {IDS_GATEWAY_GOOGLE_TALK, ImAccountBlock::GTALK, NET_GTALK, u"Google Talk", u"Connecting to Google Talk",
     u"Disconnecting from Google Talk", u"Gtalk Setup"},
    {IDS_GATEWAY_AIM, ImAccountBlock::AIM, NET_AIM, u"AIM", u"Connecting to AIM", u"Disconnecting from AIM",
     u"AIM Setup"},
};

}  // namespace

// The index is not checked: it must be from 0 to kImGatewayCount - 1.
const ImGateway& ImGatewayAt(int index) { return kGateways[index]; }

const ImGateway* FindImGateway(int stringId) {
  for (const ImGateway& g : kGateways) {
    if (static_cast<int>(g.stringId) == stringId) return &g;
  }
  return nullptr;
}
