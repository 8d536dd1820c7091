// The main window's centre pages at (226, 187), by the number their creators register them
// under; the windows that switch pages name them through their owner interfaces.
#pragma once

struct CentrePages {
    enum CentrePage : int {
        kPlayerDataPage,
        kRoomPage,
        kBankPage,
        kSetPage,
        kMailPage,
        kRechargePage,
        kCentrePageCount
    };
};
