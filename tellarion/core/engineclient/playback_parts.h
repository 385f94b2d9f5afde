// What a show playback is made of: the engine client, the container reads bound to its engine,
// the show player and the show-playing thread. The show document reaches them through its
// playback for the flags and switches it answers in its own name.
#pragma once

#include "engineclient/engine_client.h"
#include "engineclient/engine_containers.h"
#include "engineclient/program_engine_host.h"
#include "engineclient/show_thread.h"
#include "play/show_player.h"
#include "tellarion/show_playback.h"

namespace tellarion {

// Declared in the order they are made; the thread goes first, before the player and the engine
// it drives.
struct ShowPlayback::Parts {
  Parts(ProgramBase* program, EngineFactory factory)
      : host(program),
        client(&host, std::move(factory)),
        containers(&client),
        player(nullptr, &host),
        thread(&client, &player, &host) {}
  ProgramEngineHost host;
  EngineClient client;
  EngineContainers containers;
  ShowPlayer player;
  ShowThread thread;
  bool started = false;
};

}  // namespace tellarion
