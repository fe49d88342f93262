#pragma once

#include <QIcon>
#include <array>

// The four row pictures of the history list: incoming connected, incoming
// never connected, outgoing connected, outgoing never connected.
const std::array<QIcon, 4>& HistoryIcons();
