/*
 * Checks how Error carries context and kinds. Each with_context wraps the error it is called on as
 * the cause, so the outer text changes while the kind and code stay. from_errno turns EEXIST into
 * already_exists and leaves other codes as system. The free with_context leaves a Result that
 * holds a value untouched and wraps only a failure.
 */
#include "tarnwick/base/error.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace tarnwick {
namespace {

TEST(Error, ContextShowsOutermostTextAndKeepsKindAndCause) {
  const Error inner = Error::from_errno(EADDRINUSE);
  // Two wrappings give a chain of three errors: "start server", then "bind", then the errno text,
  // whose cause is null.
  const Error outer = inner.with_context("bind").with_context("start server");

  EXPECT_EQ(outer.text(), "start server");
  EXPECT_EQ(outer.kind(), ErrorKind::system);
  EXPECT_EQ(outer.code(), std::errc::address_in_use);
  ASSERT_NE(outer.cause(), nullptr);
  EXPECT_EQ(outer.cause()->text(), "bind");
  ASSERT_NE(outer.cause()->cause(), nullptr);
  EXPECT_EQ(outer.cause()->cause()->text(), inner.text());
  EXPECT_EQ(outer.cause()->cause()->cause(), nullptr);
}

TEST(Error, SystemErrorOfAnExistingFileIsAlreadyExists) {
  EXPECT_EQ(Error::from_errno(EEXIST).kind(), ErrorKind::already_exists);
  EXPECT_EQ(Error::from_errno(ENOENT).kind(), ErrorKind::system);
  EXPECT_EQ(Error::invalid_input("bad").kind(), ErrorKind::invalid_input);
}

TEST(Error, ResultContextLeavesSuccessAlone) {
  EXPECT_EQ(with_context(Result<int>(7), "unused").value(), 7);
  const Result<int> failed =
      with_context(Result<int>(std::unexpected(Error::invalid_input("inner"))), "outer");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text(), "outer");
  EXPECT_EQ(failed.error().kind(), ErrorKind::invalid_input);
}

}  // namespace
}  // namespace tarnwick
