// The Vim regular-expression reader.

#include "analysis/readers/vim_reader.h"

#include <gtest/gtest.h>

#include "analysis/tree/parse_pattern.h"
#include "analysis/tree/testing/tree_cases.h"
#include "base/utf16.h"

namespace qx::tree {
namespace {

using catalogue::Flavor;

}  // namespace
}  // namespace qx::tree
