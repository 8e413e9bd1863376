# The ids the outside SDKs issue for this app (Android, overseas build). They are build settings:
# override any of them with -D on the configure line; the game reads them from a generated header.
# The defaults are the house network's and have the shapes the real SDKs issue.
set(MUSTER_SDK_PROJECT_ID "YAMkmEFTYS6p5sWtOn4e0TXqIAAF6L9m" CACHE STRING "Configuration-server project id (32 letters and digits)")
set(MUSTER_SDK_CRASH_REPORTER_ID "e582b02f20" CACHE STRING "Crash reporter id (10 lowercase hex digits)")
set(MUSTER_SDK_AF_DEV_KEY "ggcFYLDlBSqd0GzP81hFXS" CACHE STRING "Attribution developer key (22 letters and digits)")
set(MUSTER_SDK_AF_APP_ID "" CACHE STRING "Attribution app id (empty on Android)")
set(MUSTER_SDK_VELK_ID "3a8c6743f1fdb1317e9caea9" CACHE STRING "Analytics SDK app id (24 lowercase hex digits)")
set(MUSTER_SDK_TP_APP_ID "B1646E48F1DCA14741E5C5B5766CDC4D" CACHE STRING "Ad-mediation app id (32 uppercase hex digits)")
set(MUSTER_SDK_TP_REWARD_VIDEO_ID "DDE497E3D4BE89CB7F8B8DB9DD634676" CACHE STRING "Rewarded-video unit id")
set(MUSTER_SDK_TP_INSERT_ID "011077846C6B1AFABB8A8B6C6FE3CCC1" CACHE STRING "Interstitial unit id")
set(MUSTER_SDK_TP_BANNER_ID "075CAFE5A8FB5E1E827C70DB904558C0" CACHE STRING "Banner unit id")
set(MUSTER_SDK_TP_SP_ID "2B6AF0B256E1EFAE3B931B4C1E7EC21A" CACHE STRING "Splash unit id")
set(MUSTER_SDK_TP_ADMOB_APP_ID "ca-app-pub-0892187437779846~0459138097" CACHE STRING "Mediated AdMob app id (38 characters)")

configure_file(${CMAKE_CURRENT_SOURCE_DIR}/src/game/services/SDKIDValues.h.in
               ${CMAKE_CURRENT_BINARY_DIR}/generated/game/services/SDKIDValues.h @ONLY)
if(TARGET muster_game)
  target_include_directories(muster_game PUBLIC ${CMAKE_CURRENT_BINARY_DIR}/generated)
endif()
