#pragma once
#include <gtest/gtest.h>
#include <gmock/gmock.h>
#include "platform/pch_core.h"
