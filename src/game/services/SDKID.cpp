#include "game/services/SDKID.h"

#include "engine/core/ResetRegistry.h"
#include "game/services/SDKIDValues.h"

namespace {

void Copy(const SDKIDSet& set) {
    SDKID::ProjectId = set.ProjectId;
    SDKID::CrashReporterId = set.CrashReporterId;
    SDKID::AfDevKey = set.AfDevKey;
    SDKID::AfAppId = set.AfAppId;
    SDKID::VelkId = set.VelkId;
    SDKID::TpAppId = set.TpAppId;
    SDKID::TpRewardVideoId = set.TpRewardVideoId;
    SDKID::TpInsertId = set.TpInsertId;
    SDKID::TpBannerId = set.TpBannerId;
    SDKID::TpSpId = set.TpSpId;
    SDKID::TpAdmobAppID = set.TpAdmobAppID;
}

}  // namespace

const SDKIDSet& SDKIDAndroidOverseas::Values() {
    static const SDKIDSet set{
        sdk_id_values::ProjectId,       sdk_id_values::CrashReporterId, sdk_id_values::AfDevKey,
        sdk_id_values::AfAppId,         sdk_id_values::VelkId,          sdk_id_values::TpAppId,
        sdk_id_values::TpRewardVideoId, sdk_id_values::TpInsertId,      sdk_id_values::TpBannerId,
        sdk_id_values::TpSpId,          sdk_id_values::TpAdmobAppID};
    return set;
}

// The iOS builds are not made from this tree; their sets are kept so that the three stay side by side.
const SDKIDSet& SDKIDIosChina::Values() {
    static const SDKIDSet set{"Qm3T8vWx2LpZ9aKc4YhN7rBd5GsE1uJf",
                              "4c1d9e07ab",
                              "Hs82KdLq0ZxVbN4mPc7RtY",
                              "1538207461",
                              "9f02c6d1e84ab3570c2e6f91",
                              "5A0E7C19D3B2468F9E1C0B7A6D5F4E32",
                              "C7E2A9140B6D3F58A1E9C2D07B4F6A13",
                              "8D3B1F60E7A2C95B4D0E8F17A3C6B259",
                              "E19A7C3D05B8F24E6A1D9C0B7F3E5A28",
                              "6F4C2E8A1D7B3905C6E2A8F14D0B9C37",
                              "ca-app-pub-4417093826551903~7729104583"};
    return set;
}

const SDKIDSet& SDKIDIosOverseas::Values() {
    static const SDKIDSet set{"Wk5N1pRz8TqX3cVb6MhJ0yLf2DsG9aEu",
                              "b27f0c4e91",
                              "Lp3Xs9QwE2rT7yUi0oPaSd",
                              "1538207462",
                              "2e7a90c5d13f46b8e0a9c271",
                              "3C9E1A7D5B0F28E46C3A9D1F7B5E0C24",
                              "A4D2F8B06E1C39A75D2B8F04C6E1A937",
                              "F0B6D3A91C7E25B8F4A0D6C39E1B7A52",
                              "7E3C9A1F5D0B86E2C4A7F19D3B6E0C85",
                              "D58A2C6E0F4B17D93A5C8E2F6B0D4A71",
                              "ca-app-pub-4417093826551903~1182736450"};
    return set;
}

void SDKID::InitIDs() {
    Copy(SDKIDAndroidOverseas::Values());
}

MUSTER_REGISTER_RESET("SDKID", Game, &SDKID::ResetForTests);

void SDKID::ResetForTests() {
    Copy(SDKIDSet{});
}
