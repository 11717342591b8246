#pragma once
// The desktop's media controls joined to the player: every command and every state goes through
// the playback controller, whose change notices drive the bus signals.
#include <memory>

#include "app/PlayerPeers.h"
#include "app/mpris/MediaPlayerControl.h"

class TMusicPlayer;

std::unique_ptr<IMediaPlayerControl> MakePlayerControl(TMusicPlayer& Player, IPlayerEngine& Engine,
                                                       IPlayerItems& Items);
