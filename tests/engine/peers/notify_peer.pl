#!/usr/bin/perl
# Sends NOTIFY requests outside any subscription to a user agent and reports
# each reply. Test peer of the engine tests.
#
#   notify_peer.pl --port LOCALPORT --ua HOST:PORT CASE...
#
# CASE is EVENT|SUBSTATE|BODYSIZE[|WIDTH]; "-" leaves the header out, BODYSIZE
# is the number of body bytes (0 for none), in lines of WIDTH bytes each
# (the last "\r\n" included) when WIDTH is given, else in one line. For each case it prints
#   CASE <n> SENT <base64 of the request as sent>
#   CASE <n> REPLY <code> <base64 of the reply as received>
# or CASE <n> TIMEOUT, and DONE at the end.
use strict;
use warnings;
use Getopt::Long;
use IO::Socket::INET;
use IO::Select;
use MIME::Base64;
use Net::SIP::Request;
use Net::SIP::Response;
use Net::SIP::Packet;

$| = 1;
my ($port, $ua);
GetOptions('port=i' => \$port, 'ua=s' => \$ua) or die "bad options\n";
die "need --port and --ua\n" unless $port && $ua;

# A peer left behind by a crashed test must not live on.
alarm(120);

my $sock = IO::Socket::INET->new(Proto => 'udp', LocalAddr => '127.0.0.1', LocalPort => $port,
                                 PeerAddr => $ua) or die "socket: $!\n";
my $select = IO::Select->new($sock);
my $n = 0;
for my $case (@ARGV) {
    $n++;
    my ($event, $state, $size, $width) = split /\|/, $case, 4;
    my @hdr = (
        [ 'Via' => "SIP/2.0/UDP 127.0.0.1:$port;branch=z9hG4bK-vorn-$$-$n;rport" ],
        [ 'Max-Forwards' => 70 ],
        [ 'From' => "<sip:peer\@127.0.0.1:$port>;tag=peer$n" ],
        [ 'To' => "<sip:vorn\@$ua>" ],
        [ 'Call-ID' => "notify-$$-$n\@127.0.0.1" ],
        [ 'CSeq' => "$n NOTIFY" ],
        [ 'Contact' => "<sip:peer\@127.0.0.1:$port>" ],
    );
    push @hdr, [ 'Event' => $event ] if $event ne '-';
    push @hdr, [ 'Subscription-State' => $state ] if $state ne '-';
    my $body = 'x' x ($size || 0);
    if ($width && $width > 2) {
        $body = '';
        $body .= ('x' x ($width - 2)) . "\r\n" while length($body) + $width <= $size;
        $body .= 'x' x ($size - length $body);
    }
    push @hdr, [ 'Content-Type' => 'application/simple-message-summary' ] if length $body;
    my $req = Net::SIP::Request->new('NOTIFY', "sip:vorn\@$ua", \@hdr, $body);
    my $raw = $req->as_string;
    $sock->send($raw) or die "send: $!\n";
    print "CASE $n SENT ", encode_base64($raw, ''), "\n";

    my $answered = 0;
    while (!$answered && $select->can_read(10)) {
        my $buf;
        $sock->recv($buf, 65535) or next;
        my $pkt = eval { Net::SIP::Packet->new($buf) } or next;
        next unless $pkt->is_response && $pkt->callid eq "notify-$$-$n\@127.0.0.1";
        next if $pkt->code < 200;
        print "CASE $n REPLY ", $pkt->code, " ", encode_base64($buf, ''), "\n";
        $answered = 1;
    }
    print "CASE $n TIMEOUT\n" unless $answered;
}
print "DONE\n";
