#pragma once
// The desktop's media controls joined to the player window: every command goes to the handler
// of the button that does the same, every state is read where the window keeps it.
#include <memory>

#include "app/PlayerPeers.h"
#include "app/mpris/MediaPlayerControl.h"

class TMusicPlayer;

std::unique_ptr<IMediaPlayerControl> MakePlayerControl(TMusicPlayer& Player, IPlayerEngine& Engine,
                                                       IPlayerPlayList& PlayList);
