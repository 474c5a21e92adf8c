# predict(), fitted() and logLik() against the run's own fit.

test_that("predict, fitted and logLik agree with the run's fit", {
  skip_without_kestal()
  if (!kestal:::has_command("probabilities")) skip("the program has no probabilities command")
  ex <- example_tables()
  fit <- kestal_fit(members = read.csv(file.path(ex, "members.csv"), encoding = "UTF-8"),
                    votes = read.csv(gzfile(file.path(ex, "votes.csv.gz"))), passes = 2,
                    quiet = TRUE)
  last <- fit$fit[fit$fit$phase == "legislators", ][2, ]
  p <- predict(fit)
  expect_identical(names(p), c("congress", "rollcall", "id", "vote", "probability",
                               "predicted", "correct"))
  expect_equal(nrow(p), last$votes)
  expect_true(all(p$vote %in% 0:1) && all(p$predicted %in% 0:1))
  expect_identical(p$correct, as.integer(p$predicted == p$vote))
  expect_equal(mean(p$correct), last$proportion_correct)
  expect_identical(fitted(fit), p$probability)

  ll <- logLik(fit)
  expect_s3_class(ll, "logLik")
  expect_equal(as.numeric(ll), last$loglik)
  expect_equal(sum(log(p$probability)), as.numeric(ll), tolerance = 1e-7)
  # Two dimensions, degree 1 where the member served five congresses or more.
  expect_equal(attr(ll, "df"), 2L * sum(fit$paths$degree + 1L) +
                 4L * sum(fit$rollcalls$estimated == 1L) + 2L)
  expect_equal(nobs(fit), last$votes)
  expect_equal(AIC(fit), 2 * attr(ll, "df") - 2 * last$loglik)

  one <- predict(fit, congress = 105)
  expect_true(all(one$congress == 105))
  expect_identical(one$probability, p$probability[p$congress == 105])
  expect_error(predict(fit, congress = 99), "estimated congresses")
})
