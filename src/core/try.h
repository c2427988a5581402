// Early return of an error from a function answering std::expected:
//   QUARN_TRY(auto path, read_arg<std::string>(call, "path"));
// declares `path` from the value, or returns the expression's error.
#pragma once

#include <expected>
#include <utility>

#define QUARN_CONCAT_INNER(a, b) a##b
#define QUARN_CONCAT(a, b) QUARN_CONCAT_INNER(a, b)
#define QUARN_TRY_IMPL(declaration, expression, tmp)        \
  auto tmp = (expression);                                  \
  if (!tmp) return std::unexpected(std::move(tmp.error())); \
  declaration = std::move(*tmp)
#define QUARN_TRY(declaration, expression) \
  QUARN_TRY_IMPL(declaration, expression, QUARN_CONCAT(quarn_try_, __LINE__))
