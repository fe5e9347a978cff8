#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QMap>

#include <functional>
#include <optional>

// The environment the unit's Inkfence first ran with in this session, held
// for its restarts. The manager's environment is the user's to change
// (`systemctl --user set-environment`), and a kill then starts Inkfence in
// it: another home or data folder (no configuration, nothing blocked), a
// display that isn't there (no Inkfence at all), a preloaded library. The
// first run's variables are kept with the state (UnitKeptState), and a
// restart whose variables differ runs itself again with the kept ones.
namespace UnitEnvironment {

// Present or absent, each variable that changes what Inkfence reads, shows
// or loads.
using Variables = QMap<QByteArray, std::optional<QByteArray>>;

const QByteArrayList &guarded();
// This process's guarded variables as it started (read at the first call,
// which hold() makes before anything changes them).
const Variables &startedWith();

// Whether the display a variable names is there: for a kept display whose
// server is gone (a new X server in a new session), this start's is right.
using DisplayExists = std::function<bool(const QByteArray &name, const QByteArray &value, const Variables &kept)>;
bool displayExists(const QByteArray &name, const QByteArray &value, const Variables &kept);

// `environment` ("NAME=value" each) with the kept values in place of this
// start's; nothing when they agree.
std::optional<QByteArrayList> corrected(const QByteArrayList &environment, const Variables &kept,
                                        const DisplayExists &exists = displayExists);

// First thing in the unit's process: where the kept variables differ from
// this start's, runs this program again, in this process, with them. Back
// only when nothing differs, nothing was kept, or the program can't be run.
void hold(char *argv[]);

} // namespace UnitEnvironment
