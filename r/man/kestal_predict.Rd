\name{kestal_predict}
\alias{predict.kestal_fit}
\alias{fitted.kestal_fit}
\alias{logLik.kestal_fit}
\alias{nobs.kestal_fit}
\title{Vote probabilities and the log-likelihood of a kestal fit}
\description{
\code{predict} gives the program's table of every vote cast (yea or nay) in
the last pass (\command{kestal probabilities}): the model's probability of
the vote cast, the outcome the model predicts and whether it is the vote
cast. \code{fitted} gives that table's probabilities alone. \code{logLik}
gives the run's log-likelihood at the end of its last pass (\file{fit.csv}),
with the number of parameters estimated as its \code{df}: the time-path
coefficients of every legislator at the degree shown in \file{paths.csv}
times the dimensions, a spread and a midpoint per dimension for every
estimated roll call, and the weights (beta, and the second dimension's);
\code{nobs} the votes in the likelihood. The estimates are joint maximum
likelihood with a parameter for every legislator and roll call, so
information criteria built from \code{logLik} (\code{AIC}, \code{BIC}) are
indicative only.
}
\usage{
\method{predict}{kestal_fit}(object, congress = NULL, threads = NULL, ...)
\method{fitted}{kestal_fit}(object, congress = NULL, threads = NULL, ...)
\method{logLik}{kestal_fit}(object, ...)
\method{nobs}{kestal_fit}(object, ...)
}
\arguments{
\item{object}{a \code{kestal_fit} whose run directory still exists.}
\item{congress}{only the votes of this congress.}
\item{threads}{threads of the program (the table is the same for every
count).}
\item{...}{ignored.}
}
\value{
\code{predict}: a data frame, one row per vote cast, legislator by
legislator in the order of the vote file and roll call by roll call:
\code{congress}, \code{rollcall}, \code{id}, \code{vote} (1 yea, 0 nay),
\code{probability} (of the vote cast), \code{predicted} (1 yea, 0 nay),
\code{correct} (1 when \code{predicted} is \code{vote}).
\code{fitted}: the \code{probability} column.
\code{logLik}: an object of class \code{logLik} with attributes \code{df}
and \code{nobs}. \code{sum(log(fitted(f)))} equals \code{logLik(f)} up to
the rounding of the printed probabilities.
}
\examples{
\dontrun{
f <- kestal_fit(members = m, votes = v)
p <- predict(f)
mean(p$correct)           # the proportion predicted correctly
logLik(f); AIC(f)
}
}
